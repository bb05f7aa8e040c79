// Counted sweeps of the real benchmark under callgrind, kept tiny (a small
// screen, few sprites, two frames): the measures per frame, the runs that
// agree, the profile, the kept callgrind files, a wrapper script counted in
// the program it execs; progress and the "Output:" line when runs fail side
// by side; and the options counted sweeps refuse.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/counted/callgrind_file.h"
#include "sweep/counted/counted.h"
#include "sweep/files.h"
#include "tests/support/sweep_support.h"

// Valgrind cannot run a program built with the address sanitizer.

namespace fs = std::filesystem;

namespace {

const char *const measure_keys[] = {"instructions", "data_reads", "data_writes",
                                    "l1_misses",    "ll_misses",  "estimated_cycles"};

std::vector<std::string> tiny_counted(const std::vector<std::string> &more)
{
    std::vector<std::string> arguments = {"--counted", "-d",      "16",        "-n", "10",
                                          "-s",        "64x48",   "--frames",  "2",  "--warmup-frames",
                                          "1",         "--image", SPRITE_IMAGE};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

/*
 * DIR/bin/valgrind, which runs nothing and fails at once, as a wrapper that
 * exits early does. Every run but a cell's warm-up (give --warmups 1:
 * counted sweeps have none by default) first waits until the
 * sweep has taken a run's end (its row in runs.csv), so the warm-up ends
 * while the next run of its cell is under way, whatever the machine's load.
 * Returns a PATH that finds it first.
 */
std::string failing_valgrind(const TempDir &dir)
{
    fs::create_directory(dir.file("bin"));
    write_script(
        dir.file("bin/valgrind"),
        "for arg; do case $arg in --callgrind-out-file=*) dumps=$(dirname \"${arg#*=}\");; esac; done\n"
        "case $dumps in */.warmup-1.dumps) exit 3;; esac\n"
        "out=$(dirname \"$(dirname \"$(dirname \"$dumps\")\")\")\n"
        "i=0\n"
        "while [ \"$(wc -l < \"$out/runs.csv\")\" -lt 2 ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
        "exit 3\n");
    return dir.file("bin") + ":" + std::getenv("PATH");
}

// The "[done/total]" counters of a sweep's progress lines.
std::vector<std::pair<int, int>> counters_of(const std::string &err)
{
    std::vector<std::pair<int, int>> counters;
    for (const std::string &line : lines_of(err)) {
        int done = 0, total = 0;
        if (std::sscanf(line.c_str(), "[%d/%d]", &done, &total) == 2)
            counters.push_back({done, total});
    }
    return counters;
}

} // namespace

// A cell stops at its first failed run; the runs of it already under way
// still end and are counted, so they stay in the total, which the counter
// reaches and never passes.
TEST(CountedSweep, ProgressNeverCountsPastItsTotalWhenRunsSideBySideFail)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            tiny_counted({"--benchmark", BENCHMARK_EXECUTABLE, "-r", "system", "--runs", "3",
                                          "--warmups", "1", "--jobs", "2"}),
                            {{"SDL_VIDEODRIVER", "dummy"}, {"PATH", failing_valgrind(dir)}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;
    std::vector<std::pair<int, int>> counters = counters_of(sweep.process.err);
    ASSERT_EQ(counters.size(), 2u) << sweep.process.err;
    for (const auto &[done, total] : counters)
        EXPECT_LE(done, total) << sweep.process.err;
    EXPECT_EQ(counters.back().first, counters.back().second) << sweep.process.err;
}

// "Output:" names the runs' own files only where a run left one: not the
// callgrind files of a counted sweep, nor the frame-time files of a sweep
// with --frame-times, whose every run failed.
TEST(OutputList, NamesNoRunFileThatNoRunWrote)
{
    struct Case {
        const char *name;
        bool counted;
        const char *not_named;
    };
    const Case cases[] = {{"counted", true, "callgrind/"}, {"frame_times", false, "frame-times/"}};
    for (const Case &c : cases) {
        TempDir dir;
        Sweep sweep = c.counted ? run_sweep(dir,
                                            tiny_counted({"--benchmark", BENCHMARK_EXECUTABLE, "-r", "system",
                                                          "--runs", "2", "--warmups", "1"}),
                                            {{"SDL_VIDEODRIVER", "dummy"}, {"PATH", failing_valgrind(dir)}})
                                : run_sweep(dir, {"--benchmark", fake_with_image(dir), "-d", "3", "-n", "10", "-r",
                                                  "system", "-t", shortest_run, "--frame-times"});
        EXPECT_EQ(sweep.process.exit_status, 1) << c.name << ": " << sweep.process.err;
        size_t output = sweep.process.out.find("Output: ");
        ASSERT_NE(output, std::string::npos) << c.name << ": " << sweep.process.out;
        std::string line = sweep.process.out.substr(output);
        EXPECT_NE(line.find("summary.json"), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(line.find(c.not_named), std::string::npos) << c.name << ": " << line;
    }
}

TEST(CountedSweep, MeasuresProfileAndFilesPerCellWithAWrapperCountedInTheProgram)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    std::string wrapper = write_script(dir.file("wrapped"),
                                       std::string("exec ") + BENCHMARK_EXECUTABLE + " \"$@\"\n");
    Sweep sweep = run_sweep(dir,
                            tiny_counted({"--benchmark", std::string("a=") + BENCHMARK_EXECUTABLE, "--benchmark",
                                          "b=" + wrapper, "--jobs", "4", "-r", "system"}),
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &context = sweep.summary.at("context");
    EXPECT_EQ(context.at("placement_seed"), 1) << "fixed by default";
    EXPECT_EQ(context.at("counted").at("cache").at("LL"), "8388608,16,64");
    EXPECT_EQ(context.at("counted").at("frames"), 2);
    EXPECT_EQ(context.at("counted").at("jobs"), 4);

    double instructions[2] = {0.0, 0.0};
    int side = 0;
    for (const char *benchmark : {"a", "b"}) {
        const nlohmann::json &cell = cell_named(sweep.summary,
                                                std::string(benchmark) + " system dummy 64x48 16bpp none 10");
        const nlohmann::json &counted = cell.at("counted");
        for (const char *key : measure_keys)
            EXPECT_TRUE(counted.at(key).is_number()) << key;
        EXPECT_GT(counted.at("instructions").get<double>(), 1000.0);
        EXPECT_GT(counted.at("estimated_cycles").get<double>(), counted.at("instructions").get<double>());
        ASSERT_EQ(counted.at("runs").size(), 2u);
        EXPECT_EQ(counted.at("runs")[0], counted.at("runs")[1]) << "the same work counted the same";
        EXPECT_FALSE(counted.at("flagged").get<bool>());
        instructions[side++] = counted.at("instructions").get<double>();

        const nlohmann::json &profile = cell.at("profile");
        ASSERT_GT(profile.size(), 0u);
        EXPECT_LE(profile.size(), 10u);
        for (size_t i = 1; i < profile.size(); ++i)
            EXPECT_GE(profile[i - 1].at("self").get<double>(), profile[i].at("self").get<double>());
        bool sdl = false;
        for (const nlohmann::json &function : profile) {
            EXPECT_GE(function.at("inclusive").get<double>(), function.at("self").get<double>());
            sdl = sdl || function.at("library").get<std::string>().rfind("libSDL", 0) == 0;
        }
        EXPECT_TRUE(sdl) << profile.dump();

        // The program's SDL calls: a blit a sprite, none costing more than the frame together.
        double called = 0.0, blits = 0.0;
        for (const nlohmann::json &call : cell.at("sdl_calls")) {
            called += call.at("inclusive").get<double>();
            EXPECT_EQ(call.at("library").get<std::string>().rfind("libSDL", 0), 0u) << call.dump();
            if (call.at("function") == "SDL_UpperBlit")
                blits = call.at("calls").get<double>();
        }
        EXPECT_EQ(blits, 10.0) << cell.at("sdl_calls").dump();
        EXPECT_GT(called, 0.5 * counted.at("estimated_cycles").get<double>());
        EXPECT_LE(called, counted.at("estimated_cycles").get<double>());

        // The kept file says what the summary says.
        ASSERT_EQ(counted.at("files").size(), 2u);
        std::string kept = dir.file("out/" + counted.at("files")[0].get<std::string>());
        sweep::CallgrindFile file = sweep::read_callgrind_file(kept);
        EXPECT_DOUBLE_EQ(static_cast<double>(sweep::event_value(file.events, file.totals, "Ir")) / 2.0,
                         counted.at("instructions").get<double>());
        // And every reader reads the frames' cost: the functions' own costs,
        // KCachegrind's totals line and callgrind's summary line are one
        // count; no open call is left as calls=0, which callgrind_annotate
        // takes for its caller's own cost.
        std::string text = sweep::read_file(kept);
        std::uint64_t own = 0;
        for (const sweep::FunctionCosts &function : file.functions)
            own += function.self[0];
        EXPECT_EQ(own, sweep::event_value(file.events, file.totals, "Ir"));
        std::size_t totals = text.find("\ntotals: ");
        ASSERT_NE(totals, std::string::npos);
        EXPECT_EQ(std::stoull(text.substr(totals + 9)), own) << "the totals line";
        EXPECT_EQ(text.find("\ncalls=0 "), std::string::npos);
        if (sweep::on_path("callgrind_annotate")) {
            ProgramRun annotated = run_process({"callgrind_annotate", kept}, {}, dir.path);
            ASSERT_EQ(annotated.exit_status, 0) << annotated.err;
            std::size_t listing = annotated.out.find("file:function");
            ASSERT_NE(listing, std::string::npos) << annotated.out;
            EXPECT_EQ(annotated.out.find("(100.0%)", listing), std::string::npos)
                << "no function spends the whole count itself: " << annotated.out;
        }
    }
    EXPECT_EQ(instructions[0], instructions[1]) << "the wrapper's shell is not counted";
    EXPECT_NE(sweep.process.out.find("SDL calls, as shares of a frame's estimated cycles:\n- cell 1 ("),
              std::string::npos)
        << sweep.process.out;

    // The same work under two names: the same, and through the gate.
    ProgramRun compare = run_process({SWEEP_EXECUTABLE, "compare", dir.file("out/summary.json"), "--by",
                                      "benchmark", "--fail-if-slower", "0.1", "--json", dir.file("compare.json")},
                                     {}, dir.path);
    EXPECT_EQ(compare.exit_status, 0) << compare.out << compare.err;
    nlohmann::json comparison = nlohmann::json::parse(sweep::read_file(dir.file("compare.json")));
    EXPECT_EQ(comparison.at("measure"), "estimated_cycles");
    EXPECT_TRUE(comparison.at("counted").get<bool>());
    ASSERT_EQ(comparison.at("cells").size(), 1u);
    EXPECT_EQ(comparison.at("cells")[0].at("verdict"), "same");
    // Instructions agree exactly; the estimate moves by a few cache misses:
    // the program runs by a fixed name, but the wrapper execs it by its own
    // path, which the program keeps in memory, so its stack and heap sit a
    // little elsewhere: 3e-4 on this tiny screen, within the noise band.
    EXPECT_NEAR(comparison.at("cells")[0].at("ratio").get<double>(), 1.0, 5e-4);

    // The reports say how long a run was in frames, and frame rates under
    // callgrind (those of the virtual clock) make no noisy-machine warning.
    std::string markdown = sweep::read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("2 measured runs of 1 warm-up and 2 counted frames per cell"), std::string::npos)
        << markdown;
    EXPECT_EQ(markdown.find("noisy machine"), std::string::npos) << markdown;
    EXPECT_EQ(sweep.process.err.find("noisy machine"), std::string::npos) << sweep.process.err;
    EXPECT_NE(sweep::read_file(dir.file("out/report.html")).find("Frames per run"), std::string::npos);

    ASSERT_EQ(sweep.rows.size(), 4u);
    for (const CsvRow &row : sweep.rows)
        EXPECT_FALSE(row.at("estimated_cycles").empty());
}

// Both runtimes and their profiles' libraries. sdl12-compat puts a frame on
// the screen now or at the next event pump as the clock decides, so its
// runs agree only because their clock is virtual.
TEST(CountedSweep, ProfilesNameEachRuntimesLibrariesAndItsRunsAgree)
{
    if (!sweep::on_path("valgrind") || sanitized_build ||
        !fs::exists("/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.0"))
        GTEST_SKIP() << "valgrind or sdl12-compat is not installed, or the benchmark is built with the sanitizers";
    TempDir dir;
    // Big enough a screen that a frame under callgrind takes about as long
    // as sdl12-compat waits between two: on the real clock these runs differ.
    Sweep sweep = run_sweep(dir,
                            {"--counted", "-d", "16", "-n", "100", "-s", "320x240", "--frames", "4",
                             "--warmup-frames", "1", "--runs", "4", "--image", SPRITE_IMAGE, "--benchmark",
                             BENCHMARK_EXECUTABLE, "-r",
                             "system,sdl12-compat=/usr/lib/x86_64-linux-gnu/sdl12-compat"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(sweep.summary.at("context").at("counted").at("virtual_fps"), 60);
    const nlohmann::json &cell = cell_named(sweep.summary, "sdl12-compat dummy 320x240 16bpp none 100");
    std::string libraries;
    for (const nlohmann::json &library : cell.at("profile_libraries"))
        libraries += library.at("library").get<std::string>() + " ";
    EXPECT_NE(libraries.find("libSDL2"), std::string::npos) << libraries;
    // Stripped SDL2 below is spent under the SDL calls the program made.
    std::string calls;
    for (const nlohmann::json &call : cell.at("sdl_calls"))
        calls += call.at("function").get<std::string>() + " in " + call.at("library").get<std::string>() + "; ";
    EXPECT_NE(calls.find("SDL_UpperBlit in libSDL-1.2.so.1.2"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SDL_UpdateRects in libSDL-1.2.so.1.2"), std::string::npos) << calls;
    const nlohmann::json &runs = cell.at("counted").at("runs");
    ASSERT_EQ(runs.size(), 4u);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], runs[0]) << i;
    EXPECT_EQ(cell.at("counted").at("spread_percent"), 0.0);
    EXPECT_EQ(cell.at("counted").at("program"), "spritebench");
}

// The same program under a longer name, in a deeper directory, counts the
// same to the last cache miss: it runs by one name, and its arguments and
// environment take the same room on its stack.
TEST(CountedSweep, SameProgramUnderAnotherNameCountsTheSame)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    fs::create_directories(dir.file("a/much/deeper/directory"));
    std::string copy = dir.file("a/much/deeper/directory/the-same-benchmark-under-a-much-longer-name");
    fs::copy_file(BENCHMARK_EXECUTABLE, copy);
    fs::permissions(copy, fs::perms::owner_all);
    Sweep sweep = run_sweep(dir,
                            tiny_counted({"--benchmark", std::string("a=") + BENCHMARK_EXECUTABLE, "--benchmark",
                                          "b=" + copy, "-n", "10,40", "-r", "system"}),
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    for (const char *sprites : {"10", "40"}) {
        const std::string key = std::string(" system dummy 64x48 16bpp none ") + sprites;
        const nlohmann::json &a = cell_named(sweep.summary, "a" + key);
        const nlohmann::json &b = cell_named(sweep.summary, "b" + key);
        EXPECT_EQ(a.at("counted").at("runs"), b.at("counted").at("runs")) << sprites;
        EXPECT_EQ(b.at("counted").at("program"), "the-same-benchmark-under-a-much-longer-name");
    }
}

// Two sweeps from different environments (GNU parallel's variables, a
// TMPDIR) count the same: SDL2 looks its hints up in the environment every
// frame, so a counted run gets only the few variables it needs.
TEST(CountedSweep, AnotherEnvironmentCountsTheSame)
{
    if (!sweep::on_path("valgrind") || sanitized_build ||
        !fs::exists("/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.0"))
        GTEST_SKIP() << "valgrind or sdl12-compat is not installed, or the benchmark is built with the sanitizers";
    nlohmann::json runs[2];
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        Environment environment = {{"SDL_VIDEODRIVER", "dummy"}};
        if (i == 1)
            environment.insert(environment.end(),
                               {{"PARALLEL_SEQ", "1"}, {"PARALLEL_JOBSLOT", "2"}, {"TMPDIR", "/tmp"}});
        Sweep sweep = run_sweep(dir,
                                tiny_counted({"--benchmark", BENCHMARK_EXECUTABLE, "-r",
                                              "sdl12-compat=/usr/lib/x86_64-linux-gnu/sdl12-compat"}),
                                environment);
        ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
        runs[i] = cell_named(sweep.summary, "sdl12-compat dummy 64x48 16bpp none 10").at("counted").at("runs");
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// A counted run starts from a clean environment: the example wrapper,
// outside a build tree, finds the benchmark by SPRITEBENCH only when --env
// passes it on, and the summary records what was passed. Without it the
// cell's failure keeps the wrapper shell's line on why it could not start.
TEST(CountedSweep, EnvPassesVariablesIntoTheCleanEnvironment)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    fs::create_directories(dir.file("tools"));
    fs::copy_file(SWEEP_SOURCE_DIR "/../tools/measure/more-sprites-wrapper.sh", dir.file("tools/wrapper.sh"));
    const std::vector<std::string> wrapped = {"--benchmark", dir.file("tools/wrapper.sh"),
                                              "-r",          "system",
                                              "--runs",      "2"};
    const Environment environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SPRITEBENCH", BENCHMARK_EXECUTABLE}};

    Sweep lost = run_sweep(dir, tiny_counted(wrapped), environment);
    EXPECT_EQ(lost.process.exit_status, 1) << lost.process.err;
    const nlohmann::json &failure = lost.summary.at("cells")[0].at("failure");
    EXPECT_EQ(failure.at("reason"), "exit status 127 (benchmark could not be started)");
    EXPECT_NE(failure.at("stderr").get<std::string>().find("/build/spritebench: not found"), std::string::npos)
        << failure.dump();
    EXPECT_FALSE(lost.summary.at("context").contains("environment"));

    std::vector<std::string> passed = wrapped;
    passed.insert(passed.end(), {"--env", "SPRITEBENCH", "--env", "MORE_SPRITES_PERCENT=10"});
    TempDir second;
    Sweep found = run_sweep(second, tiny_counted(passed), environment);
    ASSERT_EQ(found.process.exit_status, 0) << found.process.err;
    EXPECT_EQ(found.summary.at("context").at("environment"),
              nlohmann::json({{"SPRITEBENCH", BENCHMARK_EXECUTABLE}, {"MORE_SPRITES_PERCENT", "10"}}));
    const nlohmann::json &counted = found.summary.at("cells")[0].at("counted");
    EXPECT_EQ(counted.at("runs")[0], counted.at("runs")[1]);
    EXPECT_EQ(counted.at("program"), fs::path(BENCHMARK_EXECUTABLE).filename().string());
}

// The padding brings a counted run's arguments and environment, strings
// and pointers, to the same whole number of 64 KiB whatever their lengths.
TEST(CountedPadding, BringsArgumentsAndEnvironmentToOneSize)
{
    auto bytes = [](const sweep::RunRequest &request) {
        std::size_t used = request.benchmark.size() + 1 + sizeof(char *);
        for (const std::string &argument : request.arguments)
            used += argument.size() + 1 + sizeof(char *);
        for (const auto &[name, value] : request.environment)
            used += name.size() + value.size() + 2 + sizeof(char *);
        std::size_t padding = sweep::stack_padding(request).size();
        return used + std::strlen(sweep::counted_padding_variable) + padding + 2 + sizeof(char *);
    };
    sweep::RunRequest short_one, long_one;
    short_one.benchmark = "./spritebench";
    short_one.arguments = {"-bpp", "16", "100"};
    short_one.keep_environment = {};
    short_one.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    long_one = short_one;
    long_one.arguments.back() = std::string(300, '1');
    long_one.environment.push_back({"LD_LIBRARY_PATH", std::string(4000, 'l')});
    long_one.environment.push_back({"A", "1"});
    EXPECT_EQ(bytes(short_one), 65536u);
    EXPECT_EQ(bytes(long_one), 65536u);
    long_one.environment.push_back({"HUGE", std::string(70000, 'h')});
    EXPECT_EQ(bytes(long_one), 2 * 65536u);
}

struct RefusalCase {
    const char *name;
    std::vector<std::string> arguments;
    const char *message;
};

class CountedRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(CountedRefusal, OneLineAndStatusTwo)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir, GetParam().arguments, {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(sweep.process.exit_status, 2);
    EXPECT_NE(sweep.process.err.find(GetParam().message), std::string::npos) << sweep.process.err;
    EXPECT_EQ(lines_of(sweep.process.err).size(), 1u) << sweep.process.err;
    EXPECT_FALSE(fs::exists(dir.file("out/runs.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CountedRefusal,
    testing::Values(
        RefusalCase{"jobs_wall_clock", {"--jobs", "4"}, "--jobs is for counted sweeps"},
        RefusalCase{"one_run", {"--counted", "--runs", "1"}, "at least twice"},
        RefusalCase{"frame_times", {"--counted", "--frame-times"}, "do not go together"},
        RefusalCase{"until", {"--counted", "--until", "2"}, "more rounds"},
        RefusalCase{"time_and_frames", {"-t", "1", "--frames", "10"}, "give one"},
        RefusalCase{"counted_time", {"--counted", "-t", "1"}, "does not apply to counted runs"},
        RefusalCase{"zero_frames", {"--frames", "0"}, "--frames \"0\""},
        RefusalCase{"frames_too_few_to_time", {"--frames", "2"}, "--frames 2 is too few to time on the wall clock"},
        RefusalCase{"zero_warmup_frames",
                    {"--counted", "--warmup-frames", "0"},
                    "would take in the program's start-up"},
        RefusalCase{"cache_without_counted", {"--cache-ll", "8388608,16,64"}, "give --counted"},
        RefusalCase{"profile_functions_alone", {"--profile-functions", "5"}, "give --counted or --native-profile"},
        RefusalCase{"cache_sets", {"--counted", "--cache-ll", "1000,3,64"}, "not a cache valgrind simulates"},
        RefusalCase{"cache_line", {"--counted", "--cache-d1", "32768,8,24"}, "not a cache valgrind simulates"},
        RefusalCase{"cache_parts", {"--counted", "--cache-i1", "32768,8"}, "SIZE,WAYS,LINE"},
        RefusalCase{"shard_order", {"--shard", "3/2"}, "1 <= K <= N"},
        RefusalCase{"shard_text", {"--shard", "a/b"}, "K/N"},
        RefusalCase{"count_threads", {"--counted", "--count-threads", "each"}, "--count-threads takes main or all"},
        RefusalCase{"count_threads_without_counted", {"--count-threads", "all"}, "give --counted"}),
    [](const testing::TestParamInfo<RefusalCase> &param) { return param.param.name; });

// Without valgrind a counted sweep stops before any run, naming the package.
TEST(CountedSweep, WithoutValgrindNamesThePackage)
{
    TempDir dir;
    fs::create_directory(dir.file("empty-path"));
    Sweep sweep = run_sweep(dir, {"--counted", "--image", SPRITE_IMAGE, "-r", "system"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"PATH", dir.file("empty-path")}});
    EXPECT_EQ(sweep.process.exit_status, 2);
    EXPECT_NE(sweep.process.err.find("Debian package valgrind"), std::string::npos) << sweep.process.err;
}
