// Reading of the command-line options and the "-fast" flag choice.
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "benchmark/options.h"

namespace {

// Short names that keep the tables below readable. SDL_ANYFORMAT lets SDL hand back the display's
// own depth instead of emulating the one asked for.
const Uint32 ANY = SDL_ANYFORMAT;
const Uint32 HW = SDL_HWSURFACE;
const Uint32 FLIP = SDL_DOUBLEBUF;
const Uint32 FULL = SDL_FULLSCREEN;
const int USAGE = -1;

// A usage row fills the settings with zeros, which are never compared. The program member stands
// last and has a default, so a row names it only when the program's own name matters.
struct OptionsCase {
    const char *name;
    std::vector<std::string> arguments; // after the program name
    int result;                         // 0, or USAGE
    int width, height, bits_per_pixel;
    Uint32 flags;
    int sprite_count;
    const char *program = "spritebench";
};

void PrintTo(const OptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Reads the options of "program arguments..." into fresh default settings.
int read_from(const char *program, const std::vector<std::string> &arguments, BenchmarkSettings *settings)
{
    // The program name goes first, as in a real argv. One row uses "-bpp" as the program name with
    // the argument "16" and expects a depth of 16, so the name itself can act as an option.
    std::vector<std::string> line{program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    ArgumentVector vector(line);
    // Defaults go in first, so each expected value in the table is either a default or the work of
    // an option in that row.
    default_benchmark_settings(settings);
    return read_options(settings, vector.argc(), vector.argv());
}

class ReadOptions : public testing::TestWithParam<OptionsCase> {
protected:
    // "-fast" consults the capabilities of the running video driver.
    static void SetUpTestSuite() { start_dummy_video(); }
    // Runs once after the last row. The video driver is started once for the whole suite, not for
    // each row.
    static void TearDownTestSuite() { SDL_Quit(); }
};

// The table pins down that options apply from right to left: "-width 100 -width 200" ends at 100.
// Numbers too large for an int saturate, and a depth is then cut to its low 8 bits: 264 becomes 8,
// INT_MAX becomes 255 and INT_MIN becomes 0.
TEST_P(ReadOptions, GivesSettingsOrUsage)
{
    const OptionsCase &c = GetParam();
    BenchmarkSettings settings;
    int result = read_from(c.program, c.arguments, &settings);

    ASSERT_EQ(result, c.result);
    // After a usage result there are no settings to judge, so the rest applies to successful rows
    // only.
    if (result != 0)
        return;
    EXPECT_EQ(settings.width, c.width);
    EXPECT_EQ(settings.height, c.height);
    EXPECT_EQ(settings.bits_per_pixel, c.bits_per_pixel);
    // Printed in hexadecimal on failure, where single flag bits are easier to tell apart.
    EXPECT_EQ(settings.video_flags, c.flags) << std::hex << settings.video_flags;
    EXPECT_EQ(settings.sprite_count, c.sprite_count);
}

// The dummy driver reports no hardware blits and, on classic SDL, no video
// memory, so "-fast" sets full screen and takes back any hardware surface.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadOptions,
    testing::Values(
        OptionsCase{"defaults", {}, 0, 640, 480, 8, ANY, 1000},
        OptionsCase{"bpp16_drops_anyformat", {"-bpp", "16"}, 0, 640, 480, 16, 0, 1000},
        OptionsCase{"bpp264_cut_to_8_bits", {"-bpp", "264"}, 0, 640, 480, 8, 0, 1000},
        OptionsCase{"hw_once", {"-hw"}, 0, 640, 480, 8, ANY | HW, 1000},
        OptionsCase{"hw_twice_cancels", {"-hw", "-hw"}, 0, 640, 480, 8, ANY, 1000},
        OptionsCase{"flip_toggles", {"-flip"}, 0, 640, 480, 8, ANY | FLIP, 1000},
        OptionsCase{"fullscreen_twice_cancels", {"-fullscreen", "-fullscreen"}, 0, 640, 480, 8, ANY, 1000},
        OptionsCase{"fast_sets_fullscreen", {"-fast"}, 0, 640, 480, 8, ANY | FULL, 1000},
        OptionsCase{
            "fast_after_fullscreen_sets_it_again", {"-fast", "-fullscreen"}, 0, 640, 480, 8, ANY | FULL, 1000},
        OptionsCase{"fullscreen_left_of_fast_toggles_it_off", {"-fullscreen", "-fast"}, 0, 640, 480, 8, ANY, 1000},
        OptionsCase{"hw_left_of_fast_applied_after_it", {"-hw", "-fast"}, 0, 640, 480, 8, ANY | FULL | HW, 1000},
        OptionsCase{"fast_then_width", {"-fast", "-width", "800"}, 0, 800, 480, 8, ANY | FULL, 1000},
        OptionsCase{"width_then_fast", {"-width", "800", "-fast"}, 0, 800, 480, 8, ANY | FULL, 1000},
        OptionsCase{"value_taken_whatever_it_is", {"-width", "-hw"}, 0, 0, 480, 8, ANY, 1000},
        OptionsCase{"width_as_last_argument", {"-width"}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"number_before_width", {"800", "-width"}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"count", {"50"}, 0, 640, 480, 8, ANY, 50},
        OptionsCase{"count_with_trailing_letters", {"12abc"}, 0, 640, 480, 8, ANY, 12},
        OptionsCase{"count_zero", {"0"}, 0, 640, 480, 8, ANY, 0},
        OptionsCase{"negative_count", {"-5"}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"option_names_are_case_sensitive", {"-Width", "800"}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"no_equals_form", {"-width=800"}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"empty_argument", {""}, USAGE, 0, 0, 0, 0, 0},
        OptionsCase{"all_together",
                    {"-width", "800", "-height", "600", "-bpp", "32", "-flip", "-hw", "20"},
                    0,
                    800,
                    600,
                    32,
                    FLIP | HW,
                    20},
        OptionsCase{"rightmost_value_applied_first", {"-width", "100", "-width", "200"}, 0, 100, 480, 8, ANY, 1000},
        OptionsCase{"program_name_counts_as_option", {"16"}, 0, 640, 480, 16, 0, 1000, "-bpp"},
        OptionsCase{"huge_count_saturates", {"99999999999999999999"}, 0, 640, 480, 8, ANY, INT_MAX},
        OptionsCase{"huge_width_saturates", {"-width", "99999999999"}, 0, INT_MAX, 480, 8, ANY, 1000},
        OptionsCase{"huge_negative_height_saturates", {"-height", "-99999999999"}, 0, 640, INT_MIN, 8, ANY, 1000},
        OptionsCase{"huge_depth_saturates_then_cut", {"-bpp", "99999999999"}, 0, 640, 480, 255, 0, 1000},
        OptionsCase{"huge_negative_depth_cut", {"-bpp", "-99999999999"}, 0, 640, 480, 0, 0, 1000}),
    [](const testing::TestParamInfo<OptionsCase> &test) { return std::string(test.param.name); });

// Made-up capabilities for the decision alone, so cases of accelerated hardware can be tested that
// the dummy driver does not offer.
struct FastCase {
    const char *name;
    bool blit_hw_CC, blit_fill;
    // SDL counts video memory in kilobytes, so 350 stands for 358400 bytes.
    Uint32 video_mem_kilobytes;
    Uint32 flags;
    int width, height, bits_per_pixel;
    Uint32 expected;
};

void PrintTo(const FastCase &c, std::ostream *os)
{
    *os << c.name;
}

class FastVideoFlags : public testing::TestWithParam<FastCase> {};

// Calls the decision function directly and needs no video driver. Both kinds of acceleration, or a
// request for a hardware surface, lead to hardware and double buffering only when the screen fits.
// Otherwise any HW flag is removed, and full screen is set in every row.
TEST_P(FastVideoFlags, DecidesFromCapabilities)
{
    const FastCase &c = GetParam();
    // Zeroed first, so the capabilities not set below read as absent and the result depends on the
    // row alone.
    SDL_VideoInfo info = {};
    info.blit_hw_CC = c.blit_hw_CC;
    info.blit_fill = c.blit_fill;
    info.video_mem = c.video_mem_kilobytes;
    // The room test is strict: 300 KB is exactly the 307200 bytes of 640x480 at 8 bits, and that
    // row gets no hardware surface. In the last row 65536 times 65536 wraps to 0 in 32 bits, so
    // even 1 KB counts as enough.
    EXPECT_EQ(fast_video_flags_for(&info, c.flags, c.width, c.height, static_cast<Uint8>(c.bits_per_pixel)),
              c.expected);
}

// 640x480 at 8 bits needs 307200 bytes, 800x480 needs 384000; 350 KB lies between.
INSTANTIATE_TEST_SUITE_P(
    Table, FastVideoFlags,
    testing::Values(FastCase{"accelerated_and_room", true, true, 350, ANY, 640, 480, 8, ANY | FULL | HW | FLIP},
                    FastCase{"accelerated_no_room", true, true, 350, ANY, 800, 480, 8, ANY | FULL},
                    FastCase{"exactly_enough_is_not_room", true, true, 300, 0, 640, 480, 8, FULL},
                    FastCase{"colour_key_blits_alone_are_not_enough", true, false, 350, 0, 640, 480, 8, FULL},
                    FastCase{"fill_alone_is_not_enough", false, true, 350, 0, 640, 480, 8, FULL},
                    FastCase{"hw_asked_for_and_room", false, false, 350, HW, 640, 480, 8, FULL | HW | FLIP},
                    FastCase{"hw_asked_for_no_memory", false, false, 0, HW, 640, 480, 8, FULL},
                    FastCase{"depth_counts", true, true, 350, 0, 640, 480, 16, FULL},
                    FastCase{"size_wraps_in_32_bits", true, true, 1, 0, 65536, 65536, 8, FULL | HW | FLIP}),
    [](const testing::TestParamInfo<FastCase> &test) { return std::string(test.param.name); });

// A null pointer stands for unknown capabilities. The hardware flag passed in is taken out, full
// screen is added and SDL_ANYFORMAT is kept.
TEST(FastVideoFlags, NoCapabilitiesMeansNoHardwareSurface)
{
    EXPECT_EQ(fast_video_flags_for(nullptr, HW | ANY, 640, 480, 8), ANY | FULL);
}

} // namespace

namespace {

// Which size "-fast" decides with shows only where the driver reports video
// memory (sdl12-compat's dummy driver does; classic SDL's reports none).
// 20000x20000 at 8 bits needs 400 MB, which in the choice's 32-bit
// arithmetic comes out as about 4 GB: more than any driver reports.
TEST(FastVideoFlags, DecidesWithTheSizeToItsRight)
{
    start_dummy_video();
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // The number is copied before SDL_Quit, because the structure belongs to SDL. A null result
    // counts as no video memory and leads to the skip.
    Uint32 video_mem = info ? info->video_mem : 0;
    // SDL is shut down before the check below, since a skip leaves the test at once.
    SDL_Quit();
    if (video_mem == 0)
        GTEST_SKIP() << "the driver reports " << video_mem << " KB of video memory";

    struct Row {
        std::vector<std::string> arguments;
        Uint32 flags;
    };
    // Both rows hold the same options in a different order, so only the order can explain
    // different flags. Reading goes from right to left, and "-fast" sees just the size set by
    // options to its right.
    const Row rows[] = {
        // -hw applies first, then -fast judges 20000x20000: no room.
        {{"-fast", "-hw", "-width", "20000", "-height", "20000"}, ANY | FULL},
        // -fast judges the default 640x480, which fits.
        {{"-width", "20000", "-height", "20000", "-fast", "-hw"}, ANY | FULL | HW | FLIP},
    };
    // Started again because "-fast" asks the running driver for its capabilities while the options
    // are read.
    start_dummy_video();
    for (const Row &row : rows) {
        BenchmarkSettings settings;
        ASSERT_EQ(read_from("spritebench", row.arguments, &settings), 0);
        // The same final width in both rows confirms that the size was applied each time,
        // whichever size "-fast" judged.
        EXPECT_EQ(settings.width, 20000);
        // The mask limits the comparison to the four flags that this test is about.
        EXPECT_EQ(settings.video_flags & (HW | FLIP | FULL | ANY), row.flags) << std::hex << settings.video_flags;
    }
    SDL_Quit();
}

} // namespace
