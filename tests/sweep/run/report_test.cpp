// Reading the benchmark's report lines.
#include "sweep/run/report.h"

#include <gtest/gtest.h>

using namespace sweep;

// Feeds report text to parse_report and checks the surface facts, the frame rate and the problem
// message that come back. The flags has_surface and has_frame_rate tell a line that was absent
// from one whose value is zero or false. Single tests cover full, sparse and lookalike reports and
// the first_line helper, and a table at the end covers which rates are accepted and the exact
// message for each refusal.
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

// The carriage returns and the space before the rate must not stop a line from being recognised.
// Flags whose lines are absent, such as double_buffered, must read false.
TEST(ParseReport, SystemMemoryAndNoOptionalLines)
{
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
    // Each flag depends on its own line: a surface line alone gives no rate.
    EXPECT_FALSE(parse_report("Screen is at 8 bits per pixel\n").has_frame_rate);
    EXPECT_FALSE(parse_report("").has_surface);
    EXPECT_FALSE(parse_report("12.00 frames per minute\n").has_frame_rate);
    EXPECT_FALSE(parse_report("12.00 frames per second, roughly\n").has_frame_rate);
    EXPECT_FALSE(parse_report("Screen is at 8 bits per pixel or so\n").has_surface);
}

// The cut falls before the carriage return, not just before the newline; text with no line end
// comes back whole, and empty text gives an empty line.
TEST(FirstLine, TakesTheFirstLineWithoutItsEnd)
{
    EXPECT_EQ(first_line("Couldn't set video mode\r\nmore\n"), "Couldn't set video mode");
    EXPECT_EQ(first_line("one line only"), "one line only");
    EXPECT_EQ(first_line(""), "");
}

// One report text and what parse_report must make of it. The rate is compared only when problem is
// empty, so the 0 in the refused rows is a filler.
struct RateCase {
    const char *name;
    const char *report;
    const char *problem; // "" when the rate is usable
    double rate;
};

// GoogleTest finds this by the argument's type and prints the row's name in messages instead of
// the struct's raw bytes.
void PrintTo(const RateCase &c, std::ostream *out)
{
    *out << c.name;
}

class FrameRateLines : public ::testing::TestWithParam<RateCase> {};

// A report holds one frame rate, finite and 0 or more, or says why not.
TEST_P(FrameRateLines, OneFiniteRateOfZeroOrMore)
{
    const RateCase &c = GetParam();
    BenchmarkReport report = parse_report(c.report);
    EXPECT_EQ(report.problem, c.problem);
    // Flag and message must agree: a rate is present exactly when no problem is reported.
    EXPECT_EQ(report.has_frame_rate, std::string(c.problem).empty());
    if (report.has_frame_rate) {
        EXPECT_DOUBLE_EQ(report.frame_rate, c.rate);
    }
}

// Zero is accepted, but 1e400 is refused like inf because the largest double is about 1.8e308. Two
// rate lines are refused even though each is valid alone, so neither is silently picked. Row names
// become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameRateLines,
    ::testing::Values(
        RateCase{"plain", "12.50 frames per second\n", "", 12.5},
        RateCase{"zero", "0.00 frames per second\n", "", 0.0},
        RateCase{"none", "Screen is at 8 bits per pixel\n", "no frame rate in the report", 0},
        RateCase{"nan", "nan frames per second\n", "frame rate \"nan\" is not a finite number of 0 or more", 0},
        RateCase{"inf", "inf frames per second\n", "frame rate \"inf\" is not a finite number of 0 or more", 0},
        RateCase{"negative", "-5.00 frames per second\n",
                 "frame rate \"-5.00\" is not a finite number of 0 or more", 0},
        RateCase{"beyond_a_double", "1e400 frames per second\n",
                 "frame rate \"1e400\" is not a finite number of 0 or more", 0},
        RateCase{"two_lines", "10.00 frames per second\n20.00 frames per second\n",
                 "2 frame-rate lines in the report, where there is one", 0}),
    [](const ::testing::TestParamInfo<RateCase> &test) { return std::string(test.param.name); });
