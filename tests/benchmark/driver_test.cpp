// The mode guard in front of SDL_SetVideoMode: which runtimes, drivers,
// sizes and depths are refused before SDL can write past the screen.
#include <ostream>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "benchmark/driver.h"
#include "tests/support/fixtures.h"

namespace {

// One row of the guard's table: a runtime version, a driver name and a requested mode, with the
// verdict expected for them. Width and height stand last and default to 640x480, so depth rows
// leave them out and size rows append them.
struct DepthCase {
    const char *name;
    SDL_version version;
    const char *driver;
    int bits_per_pixel;
    bool refused;
    int width = 640;
    int height = 480;
};

// googletest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the struct's raw bytes.
void PrintTo(const DepthCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnsafeMode : public testing::TestWithParam<DepthCase> {};

TEST_P(UnsafeMode, RefusedOnlyWhereTheRuntimeMishandlesIt)
{
    const DepthCase &c = GetParam();
    const char *reason = unsafe_video_mode_for(&c.version, c.driver, c.width, c.height,
                                               static_cast<Uint8>(c.bits_per_pixel));
    // A refusal is a non-null reason, so the comparison fails both when a bad mode passes and when
    // a good one is refused.
    EXPECT_EQ(reason != nullptr, c.refused);
    if (reason) {
        // The reason is text for the user, so an empty string does not count as a refusal.
        EXPECT_GT(std::string(reason).size(), 0u);
    }
}

// One version on each side of the boundary, which the table pins down with 1.2.49 refused at 15
// bits and 1.2.50 accepted.
const SDL_version classic{1, 2, 15};
const SDL_version compat{1, 2, 60};

// The size rows turn on the scanline's bytes, padded to a multiple of 4, staying below 65536. At
// 32 bits 16383 * 4 = 65532 passes and 16384 * 4 = 65536 does not; at 24 bits 21844 * 3 = 65532
// passes, while 21845 * 3 = 65535 is padded to 65536. Separately, neither side may exceed 32767.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsafeMode,
    testing::Values(DepthCase{"classic_dummy_15", classic, "dummy", 15, true},
                    DepthCase{"classic_dummy_9", classic, "dummy", 9, true},
                    DepthCase{"classic_dummy_12", classic, "dummy", 12, true},
                    DepthCase{"classic_dummy_31", classic, "dummy", 31, true},
                    DepthCase{"classic_dummy_8", classic, "dummy", 8, false},
                    DepthCase{"classic_dummy_16", classic, "dummy", 16, false},
                    DepthCase{"classic_dummy_24", classic, "dummy", 24, false},
                    DepthCase{"classic_dummy_32", classic, "dummy", 32, false},
                    DepthCase{"classic_dummy_0_means_current", classic, "dummy", 0, false},
                    DepthCase{"classic_dummy_3_refused_by_sdl", classic, "dummy", 3, false},
                    DepthCase{"classic_dummy_33_refused_by_sdl", classic, "dummy", 33, false},
                    DepthCase{"classic_x11_15", classic, "x11", 15, false},
                    DepthCase{"last_classic_release", SDL_version{1, 2, 49}, "dummy", 15, true},
                    DepthCase{"compat_dummy_15", compat, "dummy", 15, false},
                    DepthCase{"first_compat_release", SDL_version{1, 2, 50}, "dummy", 15, false},
                    DepthCase{"no_driver", classic, nullptr, 15, false},
                    // The widest 8-bit scanline that fits the pitch is too wide to place sprites on.
                    DepthCase{"widest_8_bit_scanline", compat, "dummy", 8, true, 65532},
                    DepthCase{"8_bit_scanline_padded_past", compat, "dummy", 8, true, 65533},
                    DepthCase{"scanline_of_65536_bytes", compat, "dummy", 8, true, 65536},
                    DepthCase{"widest_32_bit_scanline", classic, "dummy", 32, false, 16383},
                    DepthCase{"scanline_wraps_to_0", classic, "x11", 32, true, 16384},
                    DepthCase{"widest_24_bit_scanline", classic, "dummy", 24, false, 21844},
                    DepthCase{"24_bit_scanline_padded_past", classic, "dummy", 24, true, 21845},
                    DepthCase{"current_depth_taken_as_32", compat, "dummy", 0, true, 16384},
                    DepthCase{"width_beyond_int", compat, "dummy", 8, true, 2147483647},
                    DepthCase{"negative_width_left_to_sdl", classic, "dummy", 32, false, -100000},
                    DepthCase{"widest_placeable_screen", compat, "dummy", 8, false, 32767, 32767},
                    DepthCase{"screen_wider_than_placeable", classic, "dummy", 8, true, 32768},
                    DepthCase{"screen_taller_than_placeable", compat, "dummy", 8, true, 640, 32768},
                    DepthCase{"height_beyond_int", classic, "x11", 8, true, 640, 2147483647}),
    [](const testing::TestParamInfo<DepthCase> &test) { return std::string(test.param.name); });

// The running runtime, whichever it is, on its dummy driver.
TEST(UnsafeMode, FollowsTheRunningRuntime)
{
    // No version or driver is passed to the guard below, so the dummy driver is started before it
    // is asked.
    start_dummy_video();
    const SDL_version *linked = SDL_Linked_Version();
    // The linked library's version decides, not that of the headers compiled against.
    // SDL_VERSIONNUM makes 1.2.15 into 1215 and 1.2.50 into 1250, so a plain comparison orders
    // them.
    bool classic_runtime = SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) < SDL_VERSIONNUM(1, 2, 50);
    EXPECT_EQ(unsafe_video_mode(640, 480, 15) != nullptr, classic_runtime);
    // 16 bits is accepted on either side of the boundary, so this expectation does not depend on
    // the runtime.
    EXPECT_EQ(unsafe_video_mode(640, 480, 16), nullptr);
    SDL_Quit();
}

} // namespace
