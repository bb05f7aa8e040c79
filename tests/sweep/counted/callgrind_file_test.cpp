// Reading callgrind's output: compressed names, self and inclusive costs,
// the calls between functions, the summary line, malformed files; and the
// measures, estimated cycles and SDL calls taken from them; a run's dumps
// counted thread by thread.
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "sweep/counted/callgrind_file.h"
#include "sweep/counted/counted.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "tests/support/fixtures.h"

namespace {

// main calls work twice (an inclusive cost of 30 Ir on its call line) and
// has 5 Ir of its own; work lives in another object and has 30 Ir; names
// are compressed, as callgrind writes them by default.
const char *const two_functions = R"(# callgrind format
version: 1
creator: callgrind-3.19.0
cmd: ./program 100
desc: I1 cache: 32768 B, 64 B, 8-way associative
desc: Trigger: Client Request: spritebench-counted-frames
positions: line
events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
summary: 35 12 6 3 2 1 1
totals: 40 13 6 3 2 1 1

ob=(1) /usr/bin/program
fl=(1) main.c
fn=(1) main
3 2 1
+2 3 0 1
cob=(2) /usr/lib/libwork.so.1
cfi=(2) work.c
cfn=(2) work
calls=2 10
* 30 10 5 3 2 1 1

ob=(2)
fl=(2)
fn=(2)
10 20 7 3 3 2 1 1
-2 10 3 2
)";

TEST(CallgrindFile, SelfAndInclusiveCostsPerFunctionAndObject)
{
    sweep::CallgrindFile file = sweep::parse_callgrind_file(two_functions, "dump");
    ASSERT_EQ(file.events.size(), 9u);
    EXPECT_EQ(file.events[3], "I1mr");
    EXPECT_EQ(file.totals, (std::vector<std::uint64_t>{35, 12, 6, 3, 2, 1, 1, 0, 0})) << "the summary line";
    EXPECT_EQ(file.trigger, "Client Request: spritebench-counted-frames");
    EXPECT_EQ(file.command, "./program 100");
    ASSERT_EQ(file.cache_descriptions.size(), 1u);
    ASSERT_EQ(file.functions.size(), 2u);

    const sweep::FunctionCosts &main = file.functions[0];
    EXPECT_EQ(main.function, "main");
    EXPECT_EQ(main.object, "/usr/bin/program");
    EXPECT_EQ(main.self[0], 5u);
    EXPECT_EQ(main.inclusive[0], 35u);
    EXPECT_EQ(main.self[1], 1u);
    EXPECT_EQ(main.inclusive[1], 11u);

    const sweep::FunctionCosts &work = file.functions[1];
    EXPECT_EQ(work.function, "work") << "a compressed name used again";
    EXPECT_EQ(work.object, "/usr/lib/libwork.so.1");
    EXPECT_EQ(work.self[0], 30u);
    EXPECT_EQ(work.self[3], 3u);
    EXPECT_EQ(work.inclusive[0], 30u);
}

// Estimated cycles: L1 hits + 5 x LL hits + 35 x RAM accesses, per frame.
TEST(CallgrindFile, MeasuresPerFrame)
{
    std::vector<std::string> events = {"Ir", "Dr", "Dw", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw"};
    std::vector<std::uint64_t> values = {1000, 400, 200, 10, 20, 30, 1, 2, 3};
    sweep::CountedMeasures measures = sweep::counted_measures(events, values, 4);
    EXPECT_DOUBLE_EQ(measures.instructions, 250.0);
    EXPECT_DOUBLE_EQ(measures.data_reads, 100.0);
    EXPECT_DOUBLE_EQ(measures.data_writes, 50.0);
    EXPECT_DOUBLE_EQ(measures.l1_misses, 15.0);
    EXPECT_DOUBLE_EQ(measures.ll_misses, 1.5);
    // accesses 1600, L1 misses 60, LL misses 6: 1540 + 5 x 54 + 35 x 6
    EXPECT_DOUBLE_EQ(measures.estimated_cycles, (1540.0 + 270.0 + 210.0) / 4.0);
    // Without the branch simulation there are no branches.
    EXPECT_EQ(measures.branches, 0.0);
    EXPECT_EQ(measures.mispredicts, 0.0);
}

// The branch simulation's events: conditional and indirect branches summed,
// and the mispredicted ones of both.
TEST(CallgrindFile, BranchesPerFrame)
{
    std::vector<std::string> events = {"Ir",   "Dr",   "Dw", "I1mr", "D1mr", "D1mw", "ILmr",
                                       "DLmr", "DLmw", "Bc", "Bcm",  "Bi",   "Bim"};
    std::vector<std::uint64_t> values = {1000, 400, 200, 10, 20, 30, 1, 2, 3, 80, 12, 8, 4};
    sweep::CountedMeasures measures = sweep::counted_measures(events, values, 4);
    EXPECT_DOUBLE_EQ(measures.branches, 22.0);
    EXPECT_DOUBLE_EQ(measures.mispredicts, 4.0);
    EXPECT_DOUBLE_EQ(measures.estimated_cycles, (1540.0 + 270.0 + 210.0) / 4.0);
}

// A dump taken inside the frame loop: main and run are still open (calls=0,
// with the inclusive cost since the count started), run called draw 40
// times (calls=40, which a pattern match on "calls=0" must leave alone).
const char *const open_calls = R"(# callgrind format
version: 1
positions: line
events: Ir
summary: 100
totals: 100

fn=(1) main
cfn=(2) run
calls=0 7
0 100

fn=(2)
0 20
cfn=(3) draw
calls=40 9
0 80

fn=(3)
0 80
)";

// Kept, the open calls read as one call each, so that callgrind_annotate,
// which takes a cost after calls=0 for the caller's own, leaves main and
// run their own costs; the costs and names read the same as before.
TEST(CallgrindFile, OpenCallsAreKeptAsOneCallEach)
{
    std::string kept = sweep::with_open_calls_counted(open_calls);
    EXPECT_EQ(kept.find("\ncalls=0 "), std::string::npos) << kept;
    EXPECT_NE(kept.find("\ncalls=1 7\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\ncalls=40 9\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.rfind("# callgrind format\n# ", 0), 0u) << "the format line stays first: " << kept;
    std::string restored = kept;
    restored.erase(restored.find('\n') + 1, restored.find("version") - restored.find('\n') - 1);
    restored.replace(restored.find("calls=1 7"), 9, "calls=0 7");
    EXPECT_EQ(restored, open_calls) << "nothing else changed";

    sweep::CallgrindFile before = sweep::parse_callgrind_file(open_calls, "dump");
    sweep::CallgrindFile after = sweep::parse_callgrind_file(kept, "kept");
    EXPECT_EQ(after.totals, before.totals);
    ASSERT_EQ(after.functions.size(), 3u);
    for (size_t i = 0; i < after.functions.size(); ++i) {
        EXPECT_EQ(after.functions[i].function, before.functions[i].function);
        EXPECT_EQ(after.functions[i].self, before.functions[i].self);
        EXPECT_EQ(after.functions[i].inclusive, before.functions[i].inclusive);
    }
    EXPECT_EQ(after.functions[0].self[0], 0u) << "main spent nothing itself";
}

// main calls SDL_UpperBlit from two sites (3 and 2 calls), its own draw
// (no cob=: the caller's object, after a call that named another), the
// probe's SDL_UpdateRects, which calls SDL's, and libc's memset; draw calls
// SDL_FillRect; SDL_UpperBlit calls SDL_LowerBlit within SDL.
const char *const calls_between_objects = R"(# callgrind format
version: 1
positions: line
events: Ir
summary: 1000
totals: 1000

ob=(1) /usr/bin/program
fl=(1) main.c
fn=(1) main
10 5
cob=(2) /usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4
cfi=(2) ???
cfn=(2) SDL_UpperBlit
calls=3 0
11 300
cfn=(3) draw
calls=1 0
12 50
cob=(2)
cfn=(2)
calls=2 0
13 200
cob=(3) /usr/lib/spritebench/libspritebench-probe.so
cfn=(4) SDL_UpdateRects
calls=1 0
14 120
cob=(4) /usr/lib/x86_64-linux-gnu/libc.so.6
cfn=(5) memset
calls=1 0
15 40

fn=(3)
20 10
cob=(2)
cfn=(6) SDL_FillRect
calls=1 0
21 40

ob=(3)
fn=(4)
0 20
cob=(2)
cfn=(4)
calls=1 0
0 100

ob=(2)
fn=(2)
0 480
cfn=(7) SDL_LowerBlit
calls=5 0
0 20
)";

TEST(CallgrindFile, CallsSummedPerCallerAndTarget)
{
    sweep::CallgrindFile file = sweep::parse_callgrind_file(calls_between_objects, "dump");
    struct Expected {
        const char *caller, *function, *object;
        std::uint64_t calls, inclusive;
    };
    const Expected expected[] = {
        {"main", "SDL_UpperBlit", "/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4", 5, 500},
        {"main", "draw", "/usr/bin/program", 1, 50},
        {"main", "SDL_UpdateRects", "/usr/lib/spritebench/libspritebench-probe.so", 1, 120},
        {"main", "memset", "/usr/lib/x86_64-linux-gnu/libc.so.6", 1, 40},
        {"draw", "SDL_FillRect", "/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4", 1, 40},
        {"SDL_UpdateRects", "SDL_UpdateRects", "/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4", 1, 100},
        {"SDL_UpperBlit", "SDL_LowerBlit", "/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4", 5, 20},
    };
    ASSERT_EQ(file.calls.size(), std::size(expected));
    for (size_t i = 0; i < file.calls.size(); ++i) {
        const sweep::CallCosts &call = file.calls[i];
        EXPECT_EQ(file.functions[call.caller].function, expected[i].caller) << i;
        EXPECT_EQ(call.function, expected[i].function) << i;
        EXPECT_EQ(call.object, expected[i].object) << i;
        EXPECT_EQ(call.calls, expected[i].calls) << i;
        EXPECT_EQ(call.inclusive, (std::vector<std::uint64_t>{expected[i].inclusive})) << i;
    }
    EXPECT_EQ(file.functions[0].self[0], 5u) << "a call's cost is not the caller's own";
}

// The program's SDL calls, per frame over 2 frames: the probe's wrapper
// under SDL's library and counted once, nothing SDL calls itself, nor libc.
TEST(CallgrindFile, SdlCallsOfTheProgram)
{
    sweep::CallgrindFile file = sweep::parse_callgrind_file(calls_between_objects, "dump");
    std::vector<sweep::SdlCallCost> calls = sweep::sdl_calls_of(file, 2);
    ASSERT_EQ(calls.size(), 3u);
    const char *const library = "libSDL-1.2.so.0.11.4";
    const sweep::SdlCallCost expected[] = {
        {"SDL_UpperBlit", library, 2.5, 250.0},
        {"SDL_UpdateRects", library, 0.5, 60.0},
        {"SDL_FillRect", library, 0.5, 20.0},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].function, expected[i].function) << i;
        EXPECT_EQ(calls[i].library, expected[i].library) << i;
        EXPECT_DOUBLE_EQ(calls[i].calls, expected[i].calls) << i;
        EXPECT_DOUBLE_EQ(calls[i].inclusive, expected[i].inclusive) << i;
    }

    // Without main there is no program to take the calls of.
    std::string no_main = calls_between_objects;
    no_main.replace(no_main.find("fn=(1) main"), 11, "fn=(1) start");
    EXPECT_TRUE(sweep::sdl_calls_of(sweep::parse_callgrind_file(no_main, "dump"), 2).empty());
}

struct MalformedCase {
    const char *name;
    const char *text;
    const char *message;
};

class CallgrindMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(CallgrindMalformed, RefusedNamingTheLine)
{
    try {
        sweep::parse_callgrind_file(GetParam().text, "dump");
        FAIL() << "accepted";
    } catch (const sweep::Error &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind("dump:", 0), 0u) << error.what();
    }
}

// A dump with the thread it counted and its instructions.
std::string thread_dump(const char *trigger, int thread, int instructions)
{
    std::string text = std::string("# callgrind format\nversion: 1\ncmd: ./game\n") +
                       (thread > 0 ? "thread: " + std::to_string(thread) + "\n" : std::string()) +
                       "desc: Trigger: " + trigger + "\npositions: line\n" +
                       "events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw\nsummary: " + std::to_string(instructions) +
                       " 0 0 0 0 0 0 0 0\n\nob=/usr/games/game\nfl=game.c\nfn=main\n1 " +
                       std::to_string(instructions) + "\n";
    return text;
}

struct ThreadDumpsCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name, text
    double instructions;                                    // a frame; 0: refused
    std::vector<std::string> kept;                          // beside the run's file
    const char *message;
};

void PrintTo(const ThreadDumpsCase &c, std::ostream *out)
{
    *out << c.name;
}

class CountedThreads : public testing::TestWithParam<ThreadDumpsCase> {};

// The main thread's dump of the counted frames is the count, whether
// callgrind counted the threads apart or together; the others' are kept
// beside it; dumps of two processes, or of other threads alone, are refused.
TEST_P(CountedThreads, TheMainThreadsDumpIsTheCount)
{
    const ThreadDumpsCase &c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir.file("dumps"));
    for (const auto &[name, text] : c.files)
        write_file(dir.file("dumps/" + name), text);
    const std::string keep = dir.file("cell/callgrind.out.run-1");
    try {
        sweep::CountedRun run = sweep::take_counted_run(dir.file("dumps"), keep, 10);
        ASSERT_GT(c.instructions, 0.0) << "accepted";
        EXPECT_DOUBLE_EQ(run.per_frame.instructions, c.instructions);
        EXPECT_EQ(sweep::read_callgrind_file(keep).totals[0], static_cast<std::uint64_t>(c.instructions * 10));
        std::vector<std::string> kept;
        for (const auto &entry : std::filesystem::directory_iterator(dir.file("cell")))
            if (entry.path().string() != keep)
                kept.push_back(entry.path().filename().string());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
    } catch (const sweep::Error &error) {
        ASSERT_EQ(c.instructions, 0.0) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
}

const char *const counted_trigger = "Client Request: spritebench-counted-frames";
const char *const warmup_trigger = "Client Request: spritebench-warm-up";

INSTANTIATE_TEST_SUITE_P(
    Dumps, CountedThreads,
    testing::Values(
        ThreadDumpsCase{"together", {{"callgrind.out.7", thread_dump(counted_trigger, 0, 500)}}, 50.0, {}, ""},
        ThreadDumpsCase{"apart",
                        {{"callgrind.out.7", ""},
                         {"callgrind.out.7.1-01", thread_dump(warmup_trigger, 1, 9000)},
                         {"callgrind.out.7.2-01", thread_dump(counted_trigger, 1, 500)},
                         {"callgrind.out.7.2-02", thread_dump(counted_trigger, 2, 8000)},
                         {"callgrind.out.7.2-03", thread_dump(counted_trigger, 3, 70)},
                         {"callgrind.out.7-02", thread_dump("Program termination", 2, 100)}},
                        50.0,
                        {"callgrind.out.run-1.thread-2", "callgrind.out.run-1.thread-3"},
                        ""},
        ThreadDumpsCase{"others_alone",
                        {{"callgrind.out.7.2-02", thread_dump(counted_trigger, 2, 8000)}},
                        0.0,
                        {},
                        "not its main thread"},
        ThreadDumpsCase{"two_processes",
                        {{"callgrind.out.7.2-01", thread_dump(counted_trigger, 1, 500)},
                         {"callgrind.out.8.2-01", thread_dump(counted_trigger, 1, 500)}},
                        0.0,
                        {},
                        "two processes"}),
    [](const testing::TestParamInfo<ThreadDumpsCase> &param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    CallgrindFiles, CallgrindMalformed,
    testing::Values(MalformedCase{"empty", "", "no events"},
                    MalformedCase{"no_events", "# callgrind format\nfn=main\n", "no events"},
                    MalformedCase{"costs_first", "# callgrind format\n3 4\n", "before the events"},
                    MalformedCase{"outside_function", "events: Ir\n3 4\n", "outside any function"},
                    MalformedCase{"letters", "events: Ir\nfn=main\n3 four\n", "not numbers"},
                    MalformedCase{"too_many_costs", "events: Ir\nfn=main\n3 4 5\n", "one per event"},
                    MalformedCase{"unknown_name", "events: Ir\nfn=(7)\n3 4\n", "before it is defined"},
                    MalformedCase{"garbage", "events: Ir\nhello world\n", "neither"},
                    MalformedCase{"thread", "thread: main\nevents: Ir\nfn=main\n3 4\n", "a thread that is not"}),
    [](const testing::TestParamInfo<MalformedCase> &param) { return param.param.name; });

} // namespace
