// Reading the benchmark's report lines.
#include "sweep/run/report.h"

#include <gtest/gtest.h>

using namespace sweep;

// Feeds literal report texts to parse_report and first_line and checks what comes back. The first
// two tests each take a whole report, one with the optional lines and one without; the other two
// take edge cases: missing or near-miss lines, and text with or without a line end. The has_ flags
// tell a value that was read from a default, so the first test asserts them before the values they
// cover.
TEST(ParseReport, EveryLineOfAFullReport)
{
    BenchmarkReport report = parse_report("Screen is at 16 bits per pixel\n"
                                          "Screen is in video memory\n"
                                          "Screen has double-buffering enabled\n"
                                          "Sprite is in video memory\n"
                                          "Sprite blit uses hardware acceleration\n"
                                          "Sprite blit uses RLE acceleration\n"
                                          "1532.25 frames per second\n");
    ASSERT_TRUE(report.has_surface);
    EXPECT_EQ(report.surface.screen_depth, 16);
    EXPECT_TRUE(report.surface.screen_in_video_memory);
    EXPECT_TRUE(report.surface.double_buffered);
    EXPECT_TRUE(report.surface.sprite_in_video_memory);
    EXPECT_TRUE(report.surface.hardware_blit);
    EXPECT_TRUE(report.surface.rle_blit);
    ASSERT_TRUE(report.has_frame_rate);
    EXPECT_DOUBLE_EQ(report.frame_rate, 1532.25);
}

TEST(ParseReport, SystemMemoryAndNoOptionalLines)
{
    // These lines end in \r\n and the rate has a space before it, and neither may keep a line from
    // being recognised. An optional line that is absent must leave its flag false.
    BenchmarkReport report = parse_report("Screen is at 8 bits per pixel\r\n"
                                          "Screen is in system memory\r\n"
                                          "Sprite is in system memory\r\n"
                                          " 7.50 frames per second\r\n");
    EXPECT_EQ(report.surface.screen_depth, 8);
    EXPECT_FALSE(report.surface.screen_in_video_memory);
    EXPECT_FALSE(report.surface.double_buffered);
    EXPECT_FALSE(report.surface.sprite_in_video_memory);
    EXPECT_FALSE(report.surface.hardware_blit);
    EXPECT_FALSE(report.surface.rle_blit);
    ASSERT_TRUE(report.has_frame_rate);
    EXPECT_DOUBLE_EQ(report.frame_rate, 7.5);
}

// A run shorter than a tick has no rate line; text that only starts like
// a report line is not taken for one.
TEST(ParseReport, MissingOrLookalikeRateLines)
{
    EXPECT_FALSE(parse_report("Screen is at 8 bits per pixel\n").has_frame_rate);
    EXPECT_FALSE(parse_report("").has_surface);
    // A rate line has to match to its very end: here the number and the first words are right, and
    // the last word or a trailing remark is not.
    EXPECT_FALSE(parse_report("12.00 frames per minute\n").has_frame_rate);
    EXPECT_FALSE(parse_report("12.00 frames per second, roughly\n").has_frame_rate);
    EXPECT_FALSE(parse_report("Screen is at 8 bits per pixel or so\n").has_surface);
}

TEST(FirstLine, TakesTheFirstLineWithoutItsEnd)
{
    // The cut falls before the \r, not just before the \n.
    EXPECT_EQ(first_line("Couldn't set video mode\r\nmore\n"), "Couldn't set video mode");
    EXPECT_EQ(first_line("one line only"), "one line only");
    EXPECT_EQ(first_line(""), "");
}
