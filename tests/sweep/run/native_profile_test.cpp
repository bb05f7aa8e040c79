// perf's command lines for a sampled run, and perf script's text read into
// shares by library, function and SDL call.
#include "sweep/run/native_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/error.h"

namespace {

// Frames: ld.so before the loop; the program's own work; a blit down to an
// unnamed blitter; a fill of three periods; the probe's wrapper of
// SDL_UpdateRects calling sdl12-compat's, which calls into SDL2; a chain
// that was not unwound back to main; a fill after the run's end.
const char *const perf_script_text = R"(0.500000:    1000000 
	            8deb do_lookup_x (/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2)

1.000000:    1000000 
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)
	           27249 __libc_start_call_main (/usr/lib/x86_64-linux-gnu/libc.so.6)

2.000000:    1000000 
	           17392 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
	           30360 SDL_LowerBlit (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
	           30400 SDL_UpperBlit (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

2.500000:    3000000 
	           31000 SDL_FillRect (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

3.000000:    1000000 
	           b5750 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)
	            1000 SDL_UpdateRects (/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60)
	            2000 SDL_UpdateRects (/build/libspritebench-probe.so)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

3.500000:    1000000 
	           17392 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)

9.000000:    1000000 
	           31000 SDL_FillRect (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)
)";

const char *const classic = "libSDL-1.2.so.0.11.4";

template <typename Share> double share_of(const std::vector<Share> &shares, const std::string &name)
{
    for (const Share &share : shares)
        if (share.library == name)
            return share.self;
    return -1.0;
}

TEST(PerfScript, SharesOfTheFrameLoopsSamplesWeightedByTheirPeriod)
{
    sweep::NativeProfile profile = sweep::parse_perf_script(perf_script_text, 1.0, 4.0, 10);
    EXPECT_EQ(profile.samples, 5u);
    EXPECT_DOUBLE_EQ(profile.seconds, 0.007);
    EXPECT_DOUBLE_EQ(profile.whole_chains, 6.0 / 7.0);
    EXPECT_EQ(profile.program, "spritebench");

    ASSERT_EQ(profile.libraries.size(), 3u);
    EXPECT_EQ(profile.libraries[0].library, classic);
    EXPECT_DOUBLE_EQ(profile.libraries[0].self, 5.0 / 7.0);
    EXPECT_DOUBLE_EQ(share_of(profile.libraries, "spritebench"), 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(share_of(profile.libraries, "libSDL2-2.0.so.0.2600.5"), 1.0 / 7.0);

    // The calls the program made, the wrapper under the library it reaches;
    // SDL_LowerBlit, called by SDL itself, is no call of the program's.
    struct Call {
        const char *function, *library;
        double share;
    };
    const Call calls[] = {{"SDL_FillRect", classic, 3.0 / 7.0},
                          {"SDL_UpdateRects", "libSDL-1.2.so.1.2.60", 1.0 / 7.0},
                          {"SDL_UpperBlit", classic, 1.0 / 7.0}};
    ASSERT_EQ(profile.sdl_calls.size(), std::size(calls));
    EXPECT_EQ(profile.sdl_calls[0].function, "SDL_FillRect");
    for (const Call &call : calls) {
        auto found = std::find_if(profile.sdl_calls.begin(), profile.sdl_calls.end(), [&](const auto &one) {
            return one.function == call.function && one.library == call.library;
        });
        ASSERT_NE(found, profile.sdl_calls.end()) << call.function << " in " << call.library;
        EXPECT_DOUBLE_EQ(found->inclusive, call.share) << call.function;
    }

    ASSERT_FALSE(profile.functions.empty());
    EXPECT_EQ(profile.functions[0].function, "SDL_FillRect");
    auto advance = std::find_if(profile.functions.begin(), profile.functions.end(),
                                [](const auto &one) { return one.function == "advance_frame"; });
    ASSERT_NE(advance, profile.functions.end());
    EXPECT_DOUBLE_EQ(advance->self, 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(advance->inclusive, 6.0 / 7.0);
    auto unknown = std::find_if(profile.functions.begin(), profile.functions.end(), [](const auto &one) {
        return one.function == "[unknown]" && one.library == classic;
    });
    ASSERT_NE(unknown, profile.functions.end());
    EXPECT_DOUBLE_EQ(unknown->self, 2.0 / 7.0);

    // Where the chain that was not unwound stopped.
    ASSERT_EQ(profile.short_chains.size(), 1u);
    EXPECT_EQ(profile.short_chains[0].function, "[unknown]");
    EXPECT_EQ(profile.short_chains[0].library, classic);
    EXPECT_DOUBLE_EQ(profile.short_chains[0].self, 1.0 / 7.0);

    // No window takes every sample; the functions are bounded.
    sweep::NativeProfile whole = sweep::parse_perf_script(perf_script_text, 0.0, 0.0, 2);
    EXPECT_EQ(whole.samples, 7u);
    EXPECT_EQ(whole.functions.size(), 2u);
    EXPECT_DOUBLE_EQ(whole.libraries[0].self, 6.0 / 9.0);
}

TEST(PerfScript, TextThatIsNotPerfScriptsIsRefusedWithItsLine)
{
    struct Case {
        const char *text, *says;
    };
    const Case cases[] = {
        {"spritebench 1000000\n", "line 1: not a sample's time and period"},
        {"1.0:    1000000\n\t  4620 advance_frame\n", "line 2: not a frame of a sample"},
        {"\t  4620 advance_frame (/build/spritebench)\n", "line 1: not a frame of a sample"},
        {"1.0:    1000000\n\n\t  4620 main (/build/spritebench)\n", "line 3: not a frame of a sample"},
    };
    for (const Case &c : cases) {
        try {
            sweep::parse_perf_script(c.text, 0.0, 0.0, 10);
            ADD_FAILURE() << c.text << " was read";
        } catch (const sweep::Error &error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(sweep::parse_perf_script("", 0.0, 0.0, 10).samples, 0u);
}

// Four samples in a stripped SDL2: two at addresses of one function (one
// calling into itself), one in another, one where no range holds it; and a
// sample in classic SDL, whose ranges the lookup does not know.
const char *const unnamed_text = R"(1.000000:    1000000 
	           b5760 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)
	            1000 SDL_UpperBlit (/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

1.100000:    1000000 
	           b58f0 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)
	           b5790 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)
	            1000 SDL_UpperBlit (/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

1.200000:    1000000 
	           bb6e0 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)
	            2000 SDL_UpdateRects (/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60)
	            4620 advance_frame (/build/spritebench)
	            2468 main (/build/spritebench)

1.300000:    1000000 
	           b5900 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5)

1.400000:    1000000 
	           17392 [unknown] (/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4)
)";

/*
 * Unnamed frames are named by where the range holding them starts, as
 * callgrind names a function without a symbol: a function's samples are one
 * row, whose inclusive share counts a sample once however often the chain
 * passes through it; an address no range holds stays [unknown].
 */
TEST(PerfScript, UnnamedAddressesGroupedIntoTheFunctionHoldingThem)
{
    const std::string sdl2 = "/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5";
    struct Range {
        std::uint64_t start, end;
    };
    const Range ranges[] = {{0xb5750, 0xb5900}, {0xbb6e0, 0xbbf00}};
    std::vector<std::pair<std::string, std::uint64_t>> asked;
    sweep::NativeProfile profile = sweep::parse_perf_script(
        unnamed_text, 0.0, 0.0, 10,
        [&](const std::string &object, std::uint64_t address) -> std::optional<std::uint64_t> {
            asked.push_back({object, address});
            if (object == sdl2)
                for (const Range &range : ranges)
                    if (address >= range.start && address < range.end)
                        return range.start;
            return std::nullopt;
        });
    struct Expected {
        const char *function, *library;
        double self, inclusive;
    };
    const Expected expected[] = {
        {"0x00000000000b5750", "libSDL2-2.0.so.0.2600.5", 0.4, 0.4},
        {"0x00000000000bb6e0", "libSDL2-2.0.so.0.2600.5", 0.2, 0.2},
        {"[unknown]", "libSDL2-2.0.so.0.2600.5", 0.2, 0.2},
        {"[unknown]", classic, 0.2, 0.2},
    };
    for (const Expected &e : expected) {
        auto found = std::find_if(profile.functions.begin(), profile.functions.end(), [&](const auto &one) {
            return one.function == e.function && one.library == e.library;
        });
        ASSERT_NE(found, profile.functions.end()) << e.function << " in " << e.library;
        EXPECT_DOUBLE_EQ(found->self, e.self) << e.function;
        EXPECT_DOUBLE_EQ(found->inclusive, e.inclusive) << e.function;
    }
    EXPECT_EQ(profile.functions.size(), std::size(expected)) << "the functions with samples of their own";
    EXPECT_EQ(profile.short_chains[0].function, "[unknown]");
    // Each unnamed address is looked up once, by the file perf names.
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), std::pair<std::string, std::uint64_t>{sdl2, 0xb58f0}), 1);
    EXPECT_NE(std::find(asked.begin(), asked.end(),
                        std::pair<std::string, std::uint64_t>{"/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4",
                                                              0x17392}),
              asked.end());

    // Without a lookup every unnamed frame is [unknown], one row a library.
    sweep::NativeProfile plain = sweep::parse_perf_script(unnamed_text, 0.0, 0.0, 10);
    auto unnamed = std::find_if(plain.functions.begin(), plain.functions.end(), [](const auto &one) {
        return one.function == "[unknown]" && one.library == "libSDL2-2.0.so.0.2600.5";
    });
    ASSERT_NE(unnamed, plain.functions.end());
    EXPECT_DOUBLE_EQ(unnamed->self, 0.8);
}

// The probe goes to the benchmark alone, through env, and perf samples the
// user-space CPU clock with the stack for unwinding, on CLOCK_MONOTONIC.
TEST(PerfScript, SampledRunsCommandLine)
{
    sweep::RunRequest request;
    request.benchmark = "/build/spritebench";
    request.arguments = {"-bpp", "32", "1000"};
    request.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"LD_PRELOAD", "/build/libspritebench-probe.so"}};
    sweep::RunRequest sampled = sweep::under_perf(request, "perf", "/out/.data");
    EXPECT_EQ(sampled.benchmark, "perf");
    const std::vector<std::string> &arguments = sampled.arguments;
    for (const char *argument : {"record", "--event=cpu-clock:u", "--call-graph=dwarf,16384",
                                 "--clockid=CLOCK_MONOTONIC", "--output=/out/.data"})
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), argument), arguments.end()) << argument;
    auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    ASSERT_NE(dashes, arguments.end());
    EXPECT_EQ(std::vector<std::string>(dashes + 1, arguments.end()),
              (std::vector<std::string>{"env", "LD_PRELOAD=/build/libspritebench-probe.so", "/build/spritebench",
                                        "-bpp", "32", "1000"}));
    EXPECT_EQ(sampled.environment[1], (std::pair<std::string, std::string>{"LD_PRELOAD", ""}));
    EXPECT_EQ(sampled.environment[0], request.environment[0]);
}

} // namespace
