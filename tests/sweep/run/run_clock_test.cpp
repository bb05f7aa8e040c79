// A run's time starts at the benchmark's frame loop, with no SIGTERM before
// it; a run that a signal ended before its loop is made again once; a cell
// goes on after a failed run once it has measured, and compare uses the
// rounds both sides completed.
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/files.h"
#include "sweep/run/retry.h"
#include "sweep/run/runner.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// A benchmark that takes its time to start: it notes in $TERMS whether a
// SIGTERM came while it was starting or in its loop.
const char *const slow_start = R"sh(state=starting
trap 'echo "$state" >> "$TERMS"; printf "Screen is at 8 bits per pixel\n500.00 frames per second\n" > stdout.txt; exit 0' TERM
sleep 1
state=looping
printf 'Screen is at 8 bits per pixel\n' > stdout.txt
while :; do sleep 0.02; done
)sh";

sweep::RunRequest request_for(const TempDir &dir, const std::string &benchmark)
{
    write_file(dir.file("icon.bmp"), "BM");
    sweep::RunRequest request;
    request.benchmark = benchmark;
    request.image = dir.file("icon.bmp");
    request.run_seconds = 0.2;
    request.environment = {{"TERMS", dir.file("terms")}};
    return request;
}

} // namespace

TEST(RunClock, NoSigtermBeforeTheLoopAndTheTimeCountsFromIt)
{
    TempDir dir;
    sweep::RunResult result = sweep::run_benchmark(
        request_for(dir, write_script(dir.file("slow-start"), slow_start)));
    EXPECT_EQ(result.outcome, sweep::RunOutcome::ok) << result.reason;
    EXPECT_TRUE(result.loop_started);
    EXPECT_GE(result.startup_seconds, 0.9);
    EXPECT_EQ(read_file(dir.file("terms")), "looping\n");
    EXPECT_EQ(result.report.frame_rate, 500.0);
}

TEST(RunClock, ABenchmarkThatNeverReachesItsLoopFailsAfterTheStartupTimeout)
{
    TempDir dir;
    sweep::RunRequest request =
        request_for(dir, write_script(dir.file("silent"), "trap 'exit 0' TERM\nwhile :; do sleep 0.02; done\n"));
    request.startup_seconds = 0.3;
    sweep::RunResult result = sweep::run_benchmark(request);
    EXPECT_EQ(result.outcome, sweep::RunOutcome::failed);
    EXPECT_FALSE(result.loop_started);
    EXPECT_TRUE(result.startup_timed_out);
    EXPECT_EQ(result.reason, "no frame loop within 0.3 s of the start (no surface lines in stdout.txt)");
    EXPECT_FALSE(sweep::worth_retrying(result));
}

// A run that ends when a file appears (validate's last capture) gets its
// SIGTERM then, long before its time; the fake gives up by itself after 5 s.
TEST(RunClock, ARunEndsWhenItsFileAppears)
{
    TempDir dir;
    sweep::RunRequest request = request_for(dir, write_script(dir.file("capturing"), R"sh(state=waiting
trap 'echo "$state" >> "$TERMS"; printf "Screen is at 8 bits per pixel\n90.00 frames per second\n" > stdout.txt; exit 0' TERM
printf 'Screen is at 8 bits per pixel\n' > stdout.txt
sleep 0.3
state=captured
: > "$TERMS.capture"
sleep 5 &
wait $!
echo "no SIGTERM" >> "$TERMS"
exit 0
)sh"));
    request.run_seconds = 30;
    request.end_when_exists = dir.file("terms.capture");
    sweep::RunResult result = sweep::run_benchmark(request);
    EXPECT_EQ(result.outcome, sweep::RunOutcome::ok) << result.reason;
    EXPECT_EQ(read_file(dir.file("terms")), "captured\n");
}

TEST(RunRetry, OnlyASignalBeforeTheLoopIsWorthASecondAttempt)
{
    struct Case {
        const char *name;
        sweep::RunOutcome outcome;
        int signal;
        bool loop_started, startup_timed_out, timed_out;
        bool retried;
    };
    const Case cases[] = {
        {"signal before the loop", sweep::RunOutcome::failed, SIGTERM, false, false, false, true},
        {"signal in the loop", sweep::RunOutcome::failed, SIGSEGV, true, false, false, false},
        {"exit status before the loop", sweep::RunOutcome::failed, 0, false, false, false, false},
        {"no loop in time", sweep::RunOutcome::failed, SIGTERM, false, true, false, false},
        {"killed after the timeout", sweep::RunOutcome::failed, SIGKILL, false, false, true, false},
        {"interrupted", sweep::RunOutcome::interrupted, SIGTERM, false, false, false, false},
        {"ok", sweep::RunOutcome::ok, 0, true, false, false, false},
    };
    for (const Case &c : cases) {
        sweep::RunResult result;
        result.outcome = c.outcome;
        result.signal = c.signal;
        result.loop_started = c.loop_started;
        result.startup_timed_out = c.startup_timed_out;
        result.timed_out = c.timed_out;
        EXPECT_EQ(sweep::worth_retrying(result), c.retried) << c.name;
    }
}

TEST(RunRetry, MakesARunAgainOnceAndSaysWhy)
{
    sweep::RunResult killed;
    killed.outcome = sweep::RunOutcome::failed;
    killed.signal = SIGTERM;
    killed.reason = "ended by signal 15 (Terminated)";
    sweep::RunResult ok;
    ok.outcome = sweep::RunOutcome::ok;

    struct Case {
        std::vector<sweep::RunResult> attempts;
        size_t made;
        sweep::RunOutcome outcome;
        std::string retried;
    };
    const std::string why = "the first attempt ended by signal 15 (Terminated) before its frame loop";
    const Case cases[] = {
        {{ok}, 1, sweep::RunOutcome::ok, ""},
        {{killed, ok}, 2, sweep::RunOutcome::ok, why},
        {{killed, killed, ok}, 2, sweep::RunOutcome::failed, why},
    };
    for (const Case &c : cases) {
        size_t made = 0;
        sweep::RunResult result = sweep::run_with_retry(sweep::RunRequest(), [&](const sweep::RunRequest &) {
            return c.attempts[made++];
        });
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.retried, c.retried);
    }
}

TEST(CellStops, AtAFailureOnlyWhenItNeverMeasuredOrAtItsThirdFailure)
{
    EXPECT_FALSE(sweep::cell_stops(0, 0));
    EXPECT_TRUE(sweep::cell_stops(0, 1));
    EXPECT_FALSE(sweep::cell_stops(5, 1));
    EXPECT_FALSE(sweep::cell_stops(5, 2));
    EXPECT_TRUE(sweep::cell_stops(5, 3));
}

// A wrapper that waits a second before it execs the real benchmark: on a
// loaded machine its start-up is longer than its run, and no run is lost.
TEST(SweepRunClock, SlowStartsLoseNoRunAndReportNoSignal)
{
    TempDir dir;
    fs::create_directories(dir.file("bench"));
    std::string wrapper = write_script(dir.file("bench/spritebench"),
                                       "sleep 1\nexec " BENCHMARK_EXECUTABLE " \"$@\"\n");
    write_file(dir.file("bench/icon.bmp"), read_file(SPRITE_IMAGE));
    Sweep sweep = run_sweep(dir, {"--benchmark", wrapper, "-d", "8", "-n", "10", "-r", "system", "-t", "0.2",
                                  "--runs", "2", "--warmups", "0"});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), 2u);
    for (const CsvRow &row : sweep.rows)
        EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
    EXPECT_EQ(sweep.process.err.find("signal"), std::string::npos) << sweep.process.err;
}

// The first start of the benchmark is killed by a signal before its loop;
// the sweep makes that run again and says so.
TEST(SweepRunClock, ARunKilledBeforeItsLoopIsMadeAgainOnce)
{
    TempDir dir;
    fs::create_directories(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    std::string fake = write_script(dir.file("bench/spritebench"),
                                    "if [ ! -e \"$MARK\" ]; then : > \"$MARK\"; kill -KILL $$; fi\n"
                                    "exec " +
                                        write_fake_benchmark(dir.file("bench/real")) + " \"$@\"\n");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                             "--runs", "2", "--warmups", "0"},
                            {{"MARK", dir.file("mark")}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), 2u);
    for (const CsvRow &row : sweep.rows)
        EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
    EXPECT_NE(sweep.process.err.find("(made again: the first attempt ended by signal 9 (Killed) before its frame "
                                     "loop)"),
              std::string::npos)
        << sweep.process.err;
}

// The candidate's run of round 3 fails: both cells still run all their
// rounds, and compare uses the other seven, naming the one it left out.
TEST(SweepRunClock, ACellWithAFailedRunComparesOnItsOtherRounds)
{
    TempDir dir;
    std::string alt = alt_runtime(dir);
    std::string real = fake_with_image(dir);
    std::string fake =
        write_script(dir.file("bench/flaky"),
                     "case \"$LD_LIBRARY_PATH\" in */alt*)\n"
                     "  echo x >> \"$COUNT\"\n"
                     "  if [ \"$(wc -l < \"$COUNT\")\" -eq 3 ]; then echo broke > stderr.txt; exit 3; fi ;;\n"
                     "esac\n"
                     "exec " +
                         real + " \"$@\"\n");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "--image", dir.file("bench/icon.bmp"), "-d", "8", "-n", "10",
                             "-r", "system,alt=" + alt, "-t", shortest_run, "--runs", "8", "--warmups", "0"},
                            {{"COUNT", dir.file("count")}, {"LD_LIBRARY_PATH", ""}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), 16u);
    const nlohmann::json &candidate = cell_named(sweep.summary, "alt dummy 640x480 8bpp none 10");
    EXPECT_EQ(candidate.at("status"), "failed");
    EXPECT_EQ(candidate.at("runs").size(), 7u);

    ProgramRun compared = run_process({SWEEP_EXECUTABLE, "compare", dir.file("out/summary.json"), "--by",
                                       "runtime", "--fail-if-slower", "5"},
                                      {}, dir.path);
    EXPECT_EQ(compared.exit_status, 0) << compared.out << compared.err;
    EXPECT_NE(compared.out.find("same"), std::string::npos) << compared.out;
    EXPECT_NE(compared.err.find("alt: dummy 640x480 8bpp none 10: left out round 3 of the candidate's, which "
                                "failed (exit status 3)"),
              std::string::npos)
        << compared.err;
}

// The example wrapper gets the arguments the documentation names, in that
// order, and runs the benchmark it wraps in the run's directory with 3 %
// more sprites: the fake reports depth * 1000 + sprites.
TEST(SweepWrapper, TheExampleWrapperRunsTheBenchmarkWithMoreSprites)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    std::string wrapper = SWEEP_SOURCE_DIR "/../tools/measure/more-sprites-wrapper.sh";
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", "more=" + wrapper, "--image", dir.file("bench/icon.bmp"), "-d", "16",
                             "-n", "1000", "-f", "hw+flip", "-r", "system", "-t", shortest_run, "--runs", "1",
                             "--warmups", "0"},
                            {{"SPRITEBENCH", fake}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_EQ(sweep.rows[0].at("fps"), "17030.00");
    std::vector<BenchmarkStart> starts = benchmark_starts(dir.file("log"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, "-hw -flip -width 640 -height 480 -bpp 16 1030");
    EXPECT_EQ(starts[0].run_dir.rfind(fs::temp_directory_path().string() + "/spritebench-sweep-run-", 0), 0u)
        << starts[0].run_dir;
}

// A failed cell's reason, with its stderr.txt's first line, stays on the
// terminal below the table.
TEST(SweepTerminal, AFailedCellsReasonIsPrintedWhole)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "4,8", "-n", "10", "-r", "system", "-t", shortest_run,
                                  "--runs", "1", "--warmups", "0"});
    EXPECT_EQ(sweep.process.exit_status, 1);
    EXPECT_NE(sweep.process.err.find("spritebench-sweep: cell 1 (system dummy 640x480 4bpp none 10) failed: exit "
                                     "status 2: Couldn't set 640x480 video mode: Invalid bits per pixel"),
              std::string::npos)
        << sweep.process.err;
}

// The fake with a sprite count that changes from run to run, so that the
// rates of a round's pair differ a little.
std::string varying_fake(const TempDir &dir)
{
    std::string fake = fake_with_image(dir);
    return write_script(dir.file("bench/varying"),
                        "n=$(wc -l < \"$COUNT\" 2>/dev/null || echo 0); echo x >> \"$COUNT\"\n"
                        "last=$#; i=0; for a; do i=$((i + 1)); [ $i -eq 1 ] && set --;"
                        " [ $i -lt $last ] && set -- \"$@\" \"$a\"; done\n"
                        "exec " +
                            fake + " \"$@\" $((1000 + n % 7))\n");
}

// --until: rounds are added until the runtimes' comparison is decided, or
// it says it ran out of time. It looks after the 2 planned rounds, then at
// rounds 3, 5, 8 and 12, spending 0.2 / ((j + 3) (j + 4)) at look j: the
// 99.64 % of look 4 needs more than 8 pairs, so the one at 12 rounds
// decides (at every round and 95 % it stopped at 6), and the summary
// records it.
TEST(SweepUntil, AddsRoundsUntilDecidedOrOutOfTime)
{
    TempDir dir;
    std::string fake = varying_fake(dir);
    std::string alt = alt_runtime(dir);
    std::vector<std::string> base = {"--benchmark", fake,
                                     "--image",     dir.file("bench/icon.bmp"),
                                     "-d",          "8",
                                     "-n",          "10",
                                     "-r",          "system,alt=" + alt,
                                     "-t",          shortest_run,
                                     "--runs",      "2",
                                     "--warmups",   "0",
                                     "--until",     "5"};
    base.insert(base.end(), {"--max-time", "60"});
    Sweep decided = run_sweep(dir, base, {{"LD_LIBRARY_PATH", ""}, {"COUNT", dir.file("count")}});
    ASSERT_EQ(decided.process.exit_status, 0) << decided.process.err;
    EXPECT_NE(decided.process.err.find("--until 5: every compared cell is decided or narrower than 5 % after 12 "
                                       "rounds (look 5 at round 12, intervals at 99.72 %"),
              std::string::npos)
        << decided.process.err;
    EXPECT_EQ(decided.rows.size(), 24u);
    EXPECT_EQ(cell_named(decided.summary, "alt dummy 640x480 8bpp none 10").at("runs").size(), 12u);
    const nlohmann::json &until = decided.summary.at("context").at("until");
    EXPECT_EQ(until.at("looks"), 5);
    EXPECT_EQ(until.at("rounds"), 12);
    EXPECT_NEAR(until.at("confidence").get<double>(), 1.0 - 0.2 / 72.0, 1e-12);
    for (const nlohmann::json &warning : decided.summary.at("context").at("warnings"))
        EXPECT_NE(warning.get<std::string>().rfind("--until", 0), 0u) << warning;

    TempDir short_dir;
    base[1] = varying_fake(short_dir);
    base[3] = short_dir.file("bench/icon.bmp");
    base[9] = "system,alt=" + alt_runtime(short_dir);
    base.back() = "0.05";
    Sweep out_of_time = run_sweep(short_dir, base, {{"LD_LIBRARY_PATH", ""}, {"COUNT", short_dir.file("count")}});
    ASSERT_EQ(out_of_time.process.exit_status, 0) << out_of_time.process.err;
    EXPECT_NE(out_of_time.process.err.find("--until 5: ran out of time (--max-time 0.05) after 2 rounds, with 1 "
                                           "cell(s) still open: runtime alt: dummy 640x480 8bpp none 10: too few "
                                           "pairs for its interval"),
              std::string::npos)
        << out_of_time.process.err;
    EXPECT_EQ(out_of_time.rows.size(), 4u);
    const nlohmann::json &warnings = out_of_time.summary.at("context").at("warnings");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().get<std::string>().rfind("--until 5: ran out of time", 0), 0u) << warnings;
}

// A benchmark that runs at two speeds, a third of its runs fast: the sweep
// says so below its table, with the remedy, and in the summary, the
// Markdown and the page.
TEST(SweepNoise, TwoSpeedsAreSaidInOneLineWithTheRemedy)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    std::string two_speeds = write_script(dir.file("bench/two-speeds"),
                                          "n=$(wc -l < \"$COUNT\" 2>/dev/null || echo 0); echo x >> \"$COUNT\"\n"
                                          "last=$#; i=0; for a; do i=$((i + 1)); [ $i -eq 1 ] && set --;"
                                          " [ $i -lt $last ] && set -- \"$@\" \"$a\"; done\n"
                                          "if [ $((n % 3)) -eq 0 ]; then c=9000; else c=1000; fi\n"
                                          "exec " +
                                              fake + " \"$@\" $c\n");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", two_speeds, "--image", dir.file("bench/icon.bmp"), "-d", "8", "-n",
                             "10", "-r", "system", "-t", "0.05", "--runs", "12", "--warmups", "0"},
                            {{"COUNT", dir.file("count")}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const std::string line = "noisy machine: 1 cell(s) ran at two speeds, cell 1 (system dummy 640x480 8bpp none "
                             "10): 2 clusters, 8 runs near 9000 fps and 4 near 17000 fps (89 % apart); more runs "
                             "help a wide spread";
    EXPECT_NE(sweep.process.err.find("spritebench-sweep: " + line), std::string::npos) << sweep.process.err;
    bool in_summary = false;
    for (const nlohmann::json &warning : sweep.summary.at("context").at("warnings"))
        in_summary = in_summary || warning.get<std::string>().rfind(line, 0) == 0;
    EXPECT_TRUE(in_summary) << sweep.summary.at("context").at("warnings");
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("- Warning: noisy machine: 1 cell(s)"),
              std::string::npos);
    EXPECT_NE(read_file(dir.file("out/report.html")).find("<li>noisy machine: 1 cell(s)"), std::string::npos);
}
