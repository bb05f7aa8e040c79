// Sweeps with --native-profile: the real benchmark's sampled run read into
// a profile beside its timed (or counted) cell, a perf that refuses to
// sample, and a machine without perf; and what the profiles say on the
// stream they are given.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/files.h"
#include "sweep/native_profiles.h"
#include "tests/support/process_support.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// Why perf cannot sample here, or "" when it can: not installed, or the
// kernel refuses (perf_event_paranoid, a container's seccomp).
std::string perf_missing(const TempDir &dir)
{
    if (!sweep::on_path("perf"))
        return "perf is not installed (Debian package linux-perf)";
    ProgramRun probe = run_process({"/bin/sh", "-c",
                                    "perf record --event=cpu-clock:u --call-graph=dwarf --quiet "
                                    "--output=perf-check.data -- true"},
                                   {}, dir.path);
    if (!probe.exited || probe.exit_status != 0)
        return "perf may not sample here: " + (lines_of(probe.err).empty() ? "" : lines_of(probe.err)[0]);
    return "";
}

const nlohmann::json *call_named(const nlohmann::json &calls, const std::string &function)
{
    for (const nlohmann::json &call : calls)
        if (call.at("function") == function)
            return &call;
    return nullptr;
}

} // namespace

// The sampled run's frame loop: the benchmark is the program, its blits are
// SDL_UpperBlit calls into classic SDL, and the terminal, summary.md and
// report.html show the tables; the samples' file is not left behind.
TEST(NativeProfileSweep, SamplesWhereTheRealBenchmarksTimeGoes)
{
    TempDir dir;
    if (std::string missing = perf_missing(dir); !missing.empty())
        GTEST_SKIP() << missing;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-r", "system", "-d",
                             "32", "-n", "200", "-s", "320x240", "-t", "1", "--runs", "1", "--warmups", "0",
                             "--native-profile"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &cell = sweep.summary.at("cells")[0];
    ASSERT_TRUE(cell.contains("native_profile")) << cell.dump();
    const nlohmann::json &profile = cell.at("native_profile");
    EXPECT_GT(profile.at("samples").get<int>(), 100) << "a second at 1000 samples a second";
    EXPECT_EQ(profile.at("program"), fs::path(BENCHMARK_EXECUTABLE).filename().string());
    EXPECT_GT(profile.at("whole_chains").get<double>(), 0.5);
    const nlohmann::json *blit = call_named(profile.at("sdl_calls"), "SDL_UpperBlit");
    ASSERT_NE(blit, nullptr) << profile.dump();
    EXPECT_EQ(blit->at("library").get<std::string>().rfind("libSDL-1.2.so", 0), 0u) << blit->dump();
    double calls = 0.0;
    for (const nlohmann::json &call : profile.at("sdl_calls"))
        calls += call.at("inclusive").get<double>();
    EXPECT_LE(calls, 1.0 + 1e-9);
    EXPECT_GT(blit->at("inclusive").get<double>(), 0.2);

    EXPECT_NE(sweep.process.out.find("| SDL call | Library | Native % |"), std::string::npos) << sweep.process.out;
    EXPECT_NE(sweep.process.out.find("| SDL_UpperBlit | libSDL-1.2.so"), std::string::npos);
    EXPECT_NE(sweep::read_file(dir.file("out/summary.md")).find("| SDL_UpperBlit | libSDL-1.2.so"),
              std::string::npos);
    EXPECT_NE(sweep::read_file(dir.file("out/report.html")).find("id=\"native-calls-1\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("out/.native-profile.data")));
}

// A perf that cannot sample costs the cell its profile, with perf's own
// line as the reason, and nothing else: its timed runs stand.
TEST(NativeProfileSweep, APerfThatRefusesLeavesTheReason)
{
    TempDir dir;
    fs::create_directory(dir.file("bin"));
    write_script(dir.file("bin/perf"), "echo 'perf_event_open(..., PERF_FLAG_FD_CLOEXEC) failed: Permission "
                                       "denied' >&2\nexit 255\n");
    std::string fake = write_fake_benchmark(dir.file("fake"));
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "--image", SPRITE_IMAGE, "-r", "system", "-d", "32", "-n", "10",
                             "-t", "0.2", "--runs", "2", "--warmups", "0", "--native-profile"},
                            {{"PATH", dir.file("bin") + ":" + std::getenv("PATH")}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &cell = sweep.summary.at("cells")[0];
    EXPECT_EQ(cell.at("status"), "ok");
    EXPECT_EQ(cell.at("runs").size(), 2u);
    EXPECT_FALSE(cell.contains("native_profile"));
    std::string absent = cell.at("native_profile_absent");
    EXPECT_NE(absent.find("Permission denied"), std::string::npos) << absent;
    EXPECT_NE(sweep.process.err.find("cell 1 has no native profile"), std::string::npos) << sweep.process.err;
    EXPECT_NE(sweep.process.out.find("no native profile: the sampled run failed"), std::string::npos)
        << sweep.process.out;
}

namespace {

struct RetryCase {
    const char *whole; // FAKE_PERF_WHOLE: tenths of each sampled run's samples unwound to main
    int runs;          // the sampled runs made
    double kept;       // the whole chains of the profile kept
};

void PrintTo(const RetryCase &c, std::ostream *out)
{
    *out << c.whole;
}

class NativeProfileRetries : public testing::TestWithParam<RetryCase> {};

} // namespace

/*
 * A sampled run unwound to main for less than 95 % of its samples is made
 * again, up to three runs, and the most whole is kept, whichever run it
 * was; a whole enough run ends the retries. perf is a stand-in whose
 * unwinding the case sets run by run.
 */
TEST_P(NativeProfileRetries, RunAgainUntilWholeAndKeepTheMostWhole)
{
    const RetryCase &c = GetParam();
    TempDir dir;
    fs::create_directory(dir.file("bin"));
    fs::create_symlink(FAKE_PERF, dir.file("bin/perf"));
    std::string fake = write_fake_benchmark(dir.file("fake"));
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "--image", SPRITE_IMAGE, "-r", "system", "-d", "32", "-n", "10",
                             "-t", shortest_run, "--runs", "1", "--warmups", "0", "--native-profile"},
                            {{"PATH", dir.file("bin") + ":" + std::getenv("PATH")},
                             {"FAKE_PERF_RUNS", dir.file("perf-runs")},
                             {"FAKE_PERF_WHOLE", c.whole}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(std::stoi(sweep::read_file(dir.file("perf-runs"))), c.runs);
    const nlohmann::json &cell = sweep.summary.at("cells")[0];
    ASSERT_TRUE(cell.contains("native_profile")) << cell.dump();
    EXPECT_NEAR(cell.at("native_profile").at("whole_chains").get<double>(), c.kept, 1e-9);
    size_t again = 0;
    for (const std::string &line : lines_of(sweep.process.err))
        again += line.find("sampling it again") != std::string::npos ? 1u : 0u;
    EXPECT_EQ(again, static_cast<size_t>(c.runs - 1)) << sweep.process.err;
}

INSTANTIATE_TEST_SUITE_P(Table, NativeProfileRetries,
                         testing::Values(RetryCase{"10", 1, 1.0}, RetryCase{"9,10", 2, 1.0},
                                         RetryCase{"5,8,3,10", 3, 0.8}, RetryCase{"6,4,2", 3, 0.6}),
                         [](const testing::TestParamInfo<RetryCase> &test) {
                             std::string name = test.param.whole;
                             for (char &ch : name)
                                 ch = ch == ',' ? '_' : ch;
                             return "whole_" + name;
                         });

// Without perf the sweep stops before any run, naming the package.
TEST(NativeProfileSweep, WithoutPerfNamesThePackage)
{
    TempDir dir;
    fs::create_directory(dir.file("empty-path"));
    Sweep sweep = run_sweep(dir, {"--native-profile", "--image", SPRITE_IMAGE, "-r", "system"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"PATH", dir.file("empty-path")}});
    EXPECT_EQ(sweep.process.exit_status, 2);
    EXPECT_NE(sweep.process.err.find("Debian package linux-perf"), std::string::npos) << sweep.process.err;
    EXPECT_FALSE(fs::exists(dir.file("out/runs.csv")));
}

// What the native profiles say goes to the error stream they are given: the
// sampling of each cell, and a cell left without a profile with its reason.
TEST(NativeProfiles, SayWhatTheyDoOnTheStreamGiven)
{
    TempDir dir;
    sweep::SweepOptions options;
    options.run_seconds = 0.5;
    options.native_profile.enabled = true;
    options.native_profile.perf = write_script(dir.file("perf"), "exit 3\n");
    sweep::SweepSetup setup;
    setup.benchmarks = {{"fake", write_fake_benchmark(dir.file("fake")), ""}};
    setup.images = {{"icon", SPRITE_IMAGE, ""}};
    setup.runtimes = {{"system", "", "", ""}};
    setup.drivers = {{"dummy", "dummy", ""}};
    setup.output_dir = dir.path;
    sweep::SweepResults results;
    results.cells = {sweep::Cell{"system", "dummy", 640, 480, 8, 0, 10}};
    sweep::RunRecord measured;
    measured.result.outcome = sweep::RunOutcome::ok;
    results.runs = {measured};
    std::ostringstream err;
    sweep::take_native_profiles(options, setup, &results, err);
    ASSERT_EQ(results.native_profile_failures.count(0), 1u);
    EXPECT_EQ(err.str(), "spritebench-sweep: sampling cell 1/1 on the wall clock (0.5 s)\n"
                         "spritebench-sweep: cell 1 has no native profile: " +
                             results.native_profile_failures[0] + "\n");
}
