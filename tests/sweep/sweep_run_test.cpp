// spritebench-sweep as a whole against fake benchmarks (exact figures,
// failures, a child that ignores SIGTERM, an interrupt) and against the
// real benchmark on SDL's dummy driver.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/machine/cpus.h"
#include "sweep/summary/reader.h"
#include "tests/support/sweep_support.h"

using namespace sweep;

namespace fs = std::filesystem;

// Runs one small matrix and looks at the same 32 runs from each side: the rows of runs.csv, the
// cells of summary.json, the starts the fake logged itself, and finally the strict reader and the
// written pages. The counts follow from 2 x 2 x 2 = 8 cells with 4 starts each, so a change to the
// arguments changes every total below.
TEST(SweepRun, SmallMatrixGivesEveryCellItsRunsInCsvAndJson)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    std::string alt = alt_runtime(dir);

    // LD_LIBRARY_PATH is set here so that one inherited from the test's own environment cannot
    // reach the runs. An inherited path would be joined after alt's directory, and the comparison
    // of the logged path with alt alone would then fail.
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8,16", "-n", "10,100", "-r", "system,alt=" + alt, "-t",
                             shortest_run, "--runs", "3", "--warmups", "1", "--seed", "5"},
                            {{"LD_LIBRARY_PATH", ""}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;

    // 2 runtimes x 2 depths x 2 counts, each 1 warm-up and 3 runs.
    ASSERT_EQ(sweep.rows.size(), 32u);
    // Measured rows per cell, keyed by runtime, depth and count; warm-up rows are left out, so
    // each key should end at 3 and not 4.
    std::map<std::string, int> measured;
    std::set<std::string> orders;
    for (const auto &row : sweep.rows) {
        EXPECT_EQ(row.at("status"), "ok");
        EXPECT_EQ(row.at("seed"), "5");
        EXPECT_EQ(row.at("driver"), "dummy");
        // The fake's rate encodes the cell it was started for: depth 8 with 10 sprites gives
        // 8010.00, depth 16 with 100 gives 16100.00. A row paired with another cell's run would
        // therefore show the wrong figure.
        int expected = std::stoi(row.at("depth")) * 1000 + std::stoi(row.at("sprites"));
        EXPECT_EQ(row.at("fps"), std::to_string(expected) + ".00");
        if (row.at("phase") == "measured")
            ++measured[row.at("runtime") + " " + row.at("depth") + " " + row.at("sprites")];
        orders.insert(row.at("order"));
    }
    // Only that no two rows share an order number is checked here, not which cell came when; the
    // sequence itself is pinned down in the --sequential test.
    EXPECT_EQ(orders.size(), 32u);
    // A cell without any measured row has no key in the map, so the loop below would pass over it;
    // the size has to be checked first.
    ASSERT_EQ(measured.size(), 8u);
    for (const auto &cell : measured)
        EXPECT_EQ(cell.second, 3) << cell.first;

    const nlohmann::json &summary = sweep.summary;
    EXPECT_EQ(summary.at("schema"), "spritebench-sweep-summary");
    // The version is written out as a number, so raising the schema's version means changing this
    // line as well.
    EXPECT_EQ(summary.at("schema_version"), 5);
    ASSERT_EQ(summary.at("benchmarks").size(), 1u);
    EXPECT_EQ(summary.at("benchmarks")[0].at("name"), "spritebench");
    EXPECT_EQ(summary.at("benchmarks")[0].at("path"), fs::absolute(fake).string());
    // A SHA-256 is 32 bytes, hence 64 hexadecimal digits; the digest's value is not checked.
    EXPECT_EQ(summary.at("benchmarks")[0].at("sha256").get<std::string>().size(), 64u);
    const nlohmann::json &context = summary.at("context");
    EXPECT_EQ(context.at("seed"), 5);
    EXPECT_FALSE(context.at("interrupted").get<bool>());
    ASSERT_EQ(context.at("runtimes").size(), 2u);
    EXPECT_EQ(context.at("runtimes")[1].at("name"), "alt");
    EXPECT_EQ(context.at("runtimes")[0].at("version"), "1.2.15");
    for (const char *key : {"cpu_model", "cores", "kernel", "command_line", "video_drivers", "screen_sizes"})
        EXPECT_TRUE(context.contains(key)) << key;

    ASSERT_EQ(summary.at("cells").size(), 8u);
    // A cell's key names the runtime, driver, size, depth and count. With a single benchmark and a
    // single image neither is part of the key; the tests with two of them find their name in
    // front.
    const nlohmann::json &cell = cell_named(summary, "alt dummy 640x480 16bpp none 100");
    EXPECT_EQ(cell.at("status"), "ok");
    EXPECT_EQ(cell.at("runs"), nlohmann::json({16100.0, 16100.0, 16100.0}));
    // Rounds count from 0 and leave the warm-up out, while the run column of runs.csv counts from
    // 1.
    EXPECT_EQ(cell.at("rounds"), nlohmann::json({0, 1, 2}));
    EXPECT_EQ(cell.at("benchmark"), "spritebench");
    EXPECT_DOUBLE_EQ(cell.at("median").get<double>(), 16100.0);
    EXPECT_EQ(cell.at("surface").at("screen_depth"), 16);
    EXPECT_TRUE(cell.at("surface").at("rle_blit").get<bool>());

    // Every run in a directory of its own, with the driver and the
    // runtime's library directory in front.
    std::vector<BenchmarkStart> starts = benchmark_starts(dir.file("log"));
    // One logged start per row: a start that never reached runs.csv, or a row without a start,
    // would show as a difference between the two counts of 32.
    ASSERT_EQ(starts.size(), 32u);
    std::set<std::string> run_dirs;
    int alt_runs = 0;
    for (const BenchmarkStart &start : starts) {
        run_dirs.insert(start.run_dir);
        EXPECT_EQ(start.driver, "dummy");
        if (start.library_path == alt)
            ++alt_runs;
        else
            EXPECT_EQ(start.library_path, "unset");
        // The sweep has ended by now, so each run's directory must have been removed along with
        // its contents.
        EXPECT_FALSE(fs::exists(start.run_dir)) << "run directory left behind";
    }
    EXPECT_EQ(run_dirs.size(), 32u);
    // Half of the starts belong to alt: 2 depths x 2 counts x 4 runs.
    EXPECT_EQ(alt_runs, 16);

    // The checks above parse plain JSON; this one passes the file a real sweep wrote through the
    // reader that compare and the pages depend on, which throws on a missing or mistyped field.
    SummaryFile read_back = read_summary(dir.file("out/summary.json"));
    EXPECT_EQ(read_back.cells.size(), 8u);
    for (const char *name : {"summary.md", "report.html", "plot.svg", "plot.png"})
        EXPECT_GT(fs::file_size(dir.file(std::string("out/") + name)), 0u) << name;
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("| alt | 16 | 100 | 16100.0 |"), std::string::npos);
}

// The same fake under two names, pinned to one core: cells for both, run
// in pairs, and compare --by benchmark over the summary.
TEST(SweepRun, TwoBenchmarksPairedOnAPinnedCoreAndComparedWithin)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    // The core is taken from those this process may use, since a fixed number such as 0 could lie
    // outside the affinity the tests were started with, and pinning to it would fail.
    std::string core = std::to_string(allowed_cpus().back());
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", "old=" + fake, "--benchmark", "new=" + fake, "-d", "8", "-n", "10,20",
                             "-r", "system", "-t", shortest_run, "--runs", "6", "--warmups", "0", "--cpus", core});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_NE(sweep.process.err.find("runs on cores " + core), std::string::npos) << sweep.process.err;

    const nlohmann::json &summary = sweep.summary;
    ASSERT_EQ(summary.at("benchmarks").size(), 2u);
    // Both names stand for one file, so the digests agree; the cells are kept apart by the
    // benchmark's name and not by its contents.
    EXPECT_EQ(summary.at("benchmarks")[0].at("sha256"), summary.at("benchmarks")[1].at("sha256"));
    ASSERT_EQ(summary.at("cells").size(), 4u);
    EXPECT_EQ(cell_named(summary, "new system dummy 640x480 8bpp none 20").at("benchmark"), "new");
    const nlohmann::json &cpus = summary.at("context").at("cpus");
    EXPECT_EQ(cpus.at("used"), core);
    EXPECT_TRUE(cpus.at("pinned").get<bool>());
    EXPECT_TRUE(cpus.at("device_interrupts").contains(core));
    EXPECT_EQ(cpus.at("load_before").size(), 3u);

    // Within each round the two benchmarks' runs of a configuration follow
    // each other.
    ASSERT_EQ(sweep.rows.size(), 24u);
    // The 24 rows are 2 benchmarks x 2 counts x 6 rounds, taken two at a time. Rows i and i + 1
    // must agree in count and run and differ in benchmark; which of the two goes first is left
    // open.
    for (size_t i = 0; i < sweep.rows.size(); i += 2) {
        EXPECT_EQ(sweep.rows[i].at("sprites"), sweep.rows[i + 1].at("sprites")) << "row " << i;
        EXPECT_EQ(sweep.rows[i].at("run"), sweep.rows[i + 1].at("run")) << "row " << i;
        EXPECT_NE(sweep.rows[i].at("benchmark"), sweep.rows[i + 1].at("benchmark")) << "row " << i;
    }

    // With --fail-if-slower 5 a candidate that is slower beyond the limit would make compare fail.
    // Both sides are the same fake at the same rate, so the exit status must stay 0.
    ProgramRun compared = run_process({SWEEP_EXECUTABLE, "compare", dir.file("out/summary.json"), "--by",
                                       "benchmark", "--json", dir.file("comparison.json"), "--fail-if-slower",
                                       "5"},
                                      {}, dir.path);
    EXPECT_EQ(compared.exit_status, 0) << compared.err;
    nlohmann::json comparison = nlohmann::json::parse(read_file(dir.file("comparison.json")));
    EXPECT_EQ(comparison.at("mode"), "paired");
    EXPECT_EQ(comparison.at("by"), "benchmark");
    // The summary's four cells fold into two comparisons, one per count, each with old as the
    // baseline because it was named first.
    ASSERT_EQ(comparison.at("cells").size(), 2u);
    EXPECT_EQ(comparison.at("cells")[0].at("baseline"), "old");
    EXPECT_EQ(comparison.at("cells")[0].at("candidate"), "new");
    EXPECT_EQ(comparison.at("cells")[0].at("ratio"), 1.0);
    EXPECT_EQ(comparison.at("cells")[0].at("pairs"), 6);
    // The fake draws at one rate: six equal pairs leave no difference to
    // rank, too few for an interval.
    EXPECT_EQ(comparison.at("cells")[0].at("verdict"), "inconclusive");
    EXPECT_NE(comparison.at("cells")[0].at("reason").get<std::string>().find("0 pairs with a difference"),
              std::string::npos);
}

// A sweep started on one core of the machine (as under taskset) counts that
// core: the summary's and the pages' core count, and the load warning's
// cores left free, which the load recorded before the sweep decides.
TEST(SweepRun, CoresAreThoseOfTheSweepsAffinity)
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<int> allowed = allowed_cpus();
    if (online < 2)
        GTEST_SKIP() << "the machine has one core: an affinity cannot leave any out";
    TempDir dir;
    std::string fake = fake_with_image(dir);
    // Pins the test process itself: the sweep is started as its child and inherits the affinity,
    // just as it would under taskset.
    pin_to_cpus({allowed.back()});
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                                  "--runs", "1", "--warmups", "0"});
    // The affinity is restored before the first ASSERT, because a failing ASSERT returns from the
    // test at once and would leave this process, and the tests after it, on a single core.
    pin_to_cpus(allowed);
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &context = sweep.summary.at("context");
    EXPECT_EQ(context.at("cores"), 1);
    EXPECT_EQ(context.at("cores_online"), online);
    // On a machine with 8 cores online this reads "1 of 8"; the pages show both figures, as the
    // context does in cores and cores_online.
    std::string of = "1 of " + std::to_string(online);
    EXPECT_NE(read_file(dir.file("out/summary.md")).find(", " + of + " cores, "), std::string::npos);
    EXPECT_NE(read_file(dir.file("out/report.html")).find("<dt>Cores</dt><dd>" + of + "</dd>"), std::string::npos);

    // The run takes the one core, so any load at all was more than the cores left.
    double load = context.at("cpus").at("load_before")[0].get<double>();
    std::string warning = "exceeds the 0 cores left free of its runs among the 1 it may use";
    bool warned = false;
    for (const nlohmann::json &line : context.at("warnings"))
        warned = warned || line.get<std::string>().find(warning) != std::string::npos;
    // The load depends on the machine, so no fixed outcome can be expected. The test takes the
    // load the sweep recorded: one allowed core less the one the run takes leaves 0, so a load of
    // 0.25 must warn and a load of exactly 0 must not. The same holds for stderr below.
    EXPECT_EQ(warned, load > 0.0) << "load " << load << ": " << context.at("warnings").dump();
    EXPECT_EQ(sweep.process.err.find(warning) != std::string::npos, load > 0.0) << sweep.process.err;

    SummaryFile read_back = read_summary(dir.file("out/summary.json"));
    EXPECT_EQ(read_back.context.machine.cores, 1);
    EXPECT_EQ(read_back.context.machine.cores_online, online);
}

// Depth 3 is one the fake refuses with exit status 2, as a real video mode error would end it,
// while depth 8 runs normally in the same sweep. The failure must stay within its own cell.
TEST(SweepRun, AFailingCellIsReportedWhileTheOthersComplete)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8,3", "-n", "10", "-r", "system", "-t", shortest_run,
                                  "--runs", "3", "--warmups", "1"});
    // One failed cell is enough for exit status 1, yet the summary and the pages are written all
    // the same, and the checks below read them.
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &failed = cell_named(sweep.summary, "system dummy 640x480 3bpp none 10");
    EXPECT_EQ(failed.at("status"), "failed");
    EXPECT_EQ(failed.at("runs").size(), 0u);
    EXPECT_EQ(failed.at("failure").at("exit_status"), 2);
    // A signal of 0 says the child ended by itself, which is why exit_status holds a number here;
    // a child that was killed has it the other way round, a signal and a null exit status.
    EXPECT_EQ(failed.at("failure").at("signal"), 0);
    EXPECT_EQ(failed.at("failure").at("stderr"),
              "Couldn't set 640x480 video mode: Invalid bits per pixel (range is {8...32})");

    const nlohmann::json &ok = cell_named(sweep.summary, "system dummy 640x480 8bpp none 10");
    EXPECT_EQ(ok.at("status"), "ok");
    EXPECT_EQ(ok.at("runs").size(), 3u);

    // The failed cell ran once and was not tried again.
    int failed_rows = 0;
    for (const auto &row : sweep.rows)
        failed_rows += row.at("depth") == "3" ? 1 : 0;
    // One row where 4 were planned, 1 warm-up and 3 runs: the first failure ends the cell.
    EXPECT_EQ(failed_rows, 1);
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("Invalid bits per pixel"), std::string::npos);
}

// Plays a benchmark that only SIGKILL can stop, and checks three things: the sweep comes back from
// it, the failure is recorded as a timeout, and no process is left running.
TEST(SweepRun, AChildThatIgnoresSigtermIsKilledAfterTheTimeout)
{
    TempDir dir;
    fs::create_directory(dir.file("bench"));
    // The script never opens the image, so two bytes are enough.
    write_file(dir.file("bench/icon.bmp"), "BM");
    // The script leaves its pid for the test, ignores SIGTERM and writes the screen line but no
    // frame rate. The missing rate is what makes the reason at the end say that no report came.
    // The path in PID_FILE reaches it through the sweep's own environment.
    std::string stubborn = write_script(dir.file("bench/spritebench"), R"sh(echo $$ > "$PID_FILE"
trap '' TERM
echo 'Screen is at 8 bits per pixel' > stdout.txt
while :; do sleep 0.02; done
)sh");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", stubborn, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                             "--timeout", "0.3", "--runs", "2", "--warmups", "0"},
                            {{"PID_FILE", dir.file("pid")}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    EXPECT_EQ(cell.at("status"), "failed");
    EXPECT_TRUE(cell.at("failure").at("timed_out").get<bool>());
    EXPECT_EQ(cell.at("failure").at("signal"), SIGKILL);
    // A process ended by a signal has no exit status, so the field is null and not 0, which would
    // read as success.
    EXPECT_TRUE(cell.at("failure").at("exit_status").is_null());
    // Two runs were asked for, but the timeout failed the cell on its first, so there is a single
    // row.
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_EQ(sweep.rows[0].at("timed_out"), "1");

    pid_t child = static_cast<pid_t>(std::stol(read_file(dir.file("pid"))));
    // Signal 0 delivers nothing and only asks whether the pid exists. A killed child that was not
    // yet waited for would still exist as a zombie, so this also shows that the sweep reaped it.
    EXPECT_NE(kill(child, 0), 0) << "the stubborn child is still there";
    EXPECT_NE(cell.at("failure").at("reason").get<std::string>().find(
                  "no report: it did not leave its frame loop"),
              std::string::npos)
        << cell.at("failure").dump();
}

// A benchmark that writes its whole report and then hangs on its way out is
// told apart from one that never left its frame loop.
TEST(SweepRun, AChildThatHangsAfterItsReportIsNamedSo)
{
    TempDir dir;
    fs::create_directory(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    // On SIGTERM this script appends its frame rate and then goes on looping, because the trap
    // does not exit. The report is thus complete when the timeout strikes, and that line is the
    // difference from the stubborn child above: both time out, but the reason must differ.
    std::string stuck = write_script(dir.file("bench/spritebench"),
                                     R"sh(trap 'echo "12.00 frames per second" >> stdout.txt' TERM
echo 'Screen is at 8 bits per pixel' > stdout.txt
while :; do sleep 0.02; done
)sh");
    Sweep sweep = run_sweep(dir, {"--benchmark", stuck, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                                  "--timeout", "0.3", "--runs", "1", "--warmups", "0"});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;
    const nlohmann::json &failure = sweep.summary.at("cells").at(0).at("failure");
    EXPECT_TRUE(failure.at("timed_out").get<bool>());
    EXPECT_NE(failure.at("reason").get<std::string>().find("its report was written: it hung on its way out"),
              std::string::npos)
        << failure.dump();
}

// Plans 2 cells x 100 runs and interrupts the sweep after a few of them. The summary must still be
// written, be marked as interrupted, and hold exactly the runs that runs.csv records as ok.
TEST(SweepRun, AnInterruptWritesWhatWasMeasured)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    // The sweep is started by hand instead of through run_sweep, since the signal has to be sent
    // while it is still running.
    ProgramLaunch launch;
    launch.program = SWEEP_EXECUTABLE;
    launch.arguments = {SWEEP_EXECUTABLE, "--benchmark", fake,         "-d",     "8",   "-n",        "10,20", "-r",
                        "system",         "-t",          shortest_run, "--runs", "100", "--warmups", "0",     "-o",
                        dir.file("out")};
    launch.directory = dir.path;
    RunningProgram sweep = start_program(launch);
    // Waits for three rows instead of a fixed time, so the interrupt comes after some runs on a
    // slow machine too. The deadline keeps a stuck sweep from holding the test forever; the signal
    // is then sent anyway and the count of measured runs below fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_csv(dir.file("out/runs.csv")).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The signal goes to the sweep's pid alone and not to a process group, so ending the benchmark
    // it has running is left to the sweep.
    kill(sweep.pid, SIGINT);
    ProgramRun result = finish_program(sweep, 60);
    EXPECT_EQ(result.exit_status, 1);

    nlohmann::json summary = nlohmann::json::parse(read_file(dir.file("out/summary.json")));
    EXPECT_TRUE(summary.at("context").at("interrupted").get<bool>());
    size_t measured = 0;
    for (const nlohmann::json &cell : summary.at("cells")) {
        EXPECT_EQ(cell.at("status"), "incomplete");
        measured += cell.at("runs").size();
    }
    std::vector<std::map<std::string, std::string>> rows = read_csv(dir.file("out/runs.csv"));
    size_t ok_rows = 0;
    for (const auto &row : rows)
        ok_rows += row.at("status") == "ok" ? 1u : 0u;
    EXPECT_GE(measured, 3u);
    // The two files are counted separately and must agree: a run in one and not in the other would
    // mean the interrupt lost or invented a measurement. Rows of another status are left out, as
    // they give no figure.
    EXPECT_EQ(measured, ok_rows);
    // Fewer rows than the 200 planned show that the sweep really was cut short and did not just
    // finish before the signal.
    EXPECT_LT(rows.size(), 200u);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos);
}

// A sweep killed right after the row of its k-th run leaves runs.csv
// whole: its header and those k rows, every one of them complete.
class SweepKilledAfterRow : public ::testing::TestWithParam<int> {};

// The library preloaded into the sweep gets the file to watch and the number of rows through the
// environment. SIGKILL cannot be caught, so the sweep has no chance to flush or tidy up: what the
// test then reads is what had already been written when each row was done.
TEST_P(SweepKilledAfterRow, LeavesRunsCsvWhole)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    int rows = GetParam();
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "10,20", "-r", "system", "-t", shortest_run,
                             "--runs", "3", "--warmups", "0"},
                            {{"LD_PRELOAD", KILL_AT_WRITE},
                             {"KILL_AT_WRITE_PATH", dir.file("out/runs.csv")},
                             {"KILL_AT_WRITE_COUNT", std::to_string(rows)}});
    // If the sweep ended in any other way the kill never happened, and whole rows would prove
    // nothing, so the test stops here.
    ASSERT_EQ(sweep.process.signal, SIGKILL) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), static_cast<size_t>(rows));
    for (size_t i = 0; i < sweep.rows.size(); ++i) {
        EXPECT_EQ(sweep.rows[i].at("status"), "ok");
        // Order numbers start at 1 and follow the rows, so row 0 holds order 1; a lost or doubled
        // row would break the sequence.
        EXPECT_EQ(sweep.rows[i].at("order"), std::to_string(i + 1));
    }
}

// Two counts with 3 runs each make 6 rows, so these are the first row, one in the middle and the
// last. A change to the matrix in the test moves the last one.
INSTANTIATE_TEST_SUITE_P(Table, SweepKilledAfterRow, ::testing::Values(1, 4, 6));

// The real benchmark, which leaves its report in stdout.txt and its
// errors in stderr.txt.
// Every timed run is counted by the machine's own counters: the kernel's
// here, the PMU's too where the machine has one; a cell names the events it
// had and why the others are absent, and summary.md and the page show them.
TEST(SweepRun, NativeCountersAreMeasuresOfEachTimedCell)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8", "-n", "10",
                             "-r", "system", "-t", "0.3", "--runs", "2", "--warmups", "0"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    std::vector<std::string> events = cell.at("native_events").get<std::vector<std::string>>();
    std::string absent = cell.at("native_absent").get<std::string>();
    // These three must be there on every machine the test runs on; if one is not, the message
    // shows the reasons the cell gave for its absent events.
    for (const char *kernel : {"task_clock", "page_faults", "context_switches"})
        EXPECT_NE(std::find(events.begin(), events.end(), kernel), events.end()) << kernel << ": " << absent;
    const nlohmann::json &usage = cell.at("usage");
    EXPECT_EQ(usage.at("native_task_clock_ms").at("runs").size(), 2u);
    EXPECT_GT(usage.at("native_task_clock_ms").at("median").get<double>(), 0.0);
    // A floor and not an expected figure: starting a dynamically linked program alone touches well
    // over a hundred pages, while the exact number varies by machine.
    EXPECT_GT(usage.at("native_page_faults").at("median").get<double>(), 100.0);
    // A PMU event is a measure where the cell had it, and named absent where not.
    for (const char *pmu : {"cycles", "instructions", "cache_references", "cache_misses", "branch_misses"}) {
        bool had = std::find(events.begin(), events.end(), pmu) != events.end();
        // An event the cell had gives one value for each of the 2 runs; one it lacked keeps its
        // key with an empty list, so at() finds it in both cases.
        EXPECT_EQ(usage.at(std::string("native_") + pmu).at("runs").size(), had ? 2u : 0u) << pmu;
        // The two lists must complement each other: an event is either among those measured or
        // named as absent, never both and never neither. The colon is part of the search so that
        // it matches an entry's name and its reason.
        EXPECT_EQ(absent.find(std::string(pmu) + ": ") == std::string::npos, had) << pmu << ": " << absent;
    }
    for (const char *file : {"out/summary.md", "out/report.html"})
        EXPECT_NE(read_file(dir.file(file)).find("Task clock ms a frame"), std::string::npos) << file;
    EXPECT_NE(sweep.rows.at(0).at("native_page_faults"), "");
}

// The same mix of a good and a refused depth as with the fake, but now SDL itself refuses depth 3.
// Both counts fail there and both succeed at depth 8, and the sweep as a whole exits with 1.
TEST(SweepRun, RealBenchmarkOnTheDummyDriver)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8,3", "-n",
                             "10,100", "-r", "system", "-t", "0.3", "--runs", "2", "--warmups", "0"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    for (const char *count : {"10", "100"}) {
        const nlohmann::json &ok = cell_named(sweep.summary,
                                              std::string("system dummy 640x480 8bpp none ") + count);
        EXPECT_EQ(ok.at("status"), "ok");
        ASSERT_EQ(ok.at("runs").size(), 2u);
        // Real frame rates cannot be foretold, so only what must hold for any of them is checked:
        // above zero, and the minimum, median and maximum in order.
        EXPECT_GT(ok.at("min").get<double>(), 0.0);
        EXPECT_LE(ok.at("min").get<double>(), ok.at("median").get<double>());
        EXPECT_LE(ok.at("median").get<double>(), ok.at("max").get<double>());
        EXPECT_EQ(ok.at("surface").at("screen_depth"), 8);
        EXPECT_EQ(ok.at("surface").at("screen_memory"), "system");

        const nlohmann::json &failed = cell_named(sweep.summary,
                                                  std::string("system dummy 640x480 3bpp none ") + count);
        EXPECT_EQ(failed.at("status"), "failed");
        EXPECT_EQ(failed.at("failure").at("exit_status"), 2);
        EXPECT_NE(failed.at("failure").at("stderr").get<std::string>().find("bits per pixel"), std::string::npos);
    }
}

// The runtime's directory goes in front of an inherited LD_LIBRARY_PATH,
// which the system runtime's runs keep as it was.
TEST(SweepRun, RuntimeDirectoryGoesInFrontOfTheInheritedLibraryPath)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    std::string alt = alt_runtime(dir);
    // One run per runtime under --sequential makes the log's order certain, system first and alt
    // second, so the paths can be compared as a list.
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system,alt=" + alt, "-t",
                             shortest_run, "--runs", "1", "--warmups", "0", "--sequential"},
                            {{"LD_LIBRARY_PATH", "/inherited/lib"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    std::vector<std::string> paths;
    for (const BenchmarkStart &start : benchmark_starts(dir.file("log")))
        paths.push_back(start.library_path);
    EXPECT_EQ(paths, std::vector<std::string>({"/inherited/lib", alt + ":/inherited/lib"}));
    EXPECT_EQ(sweep.summary.at("context").at("inherited_ld_library_path"), "/inherited/lib");
}

// --sequential: each cell's warm-ups and runs one after another, cell after
// cell in the matrix's order, from the first run to the written summary.
TEST(SweepRun, SequentialRunsCellAfterCellFromStartToEnd)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8,16", "-n", "10,20", "-r", "system", "-t",
                                  shortest_run, "--runs", "2", "--warmups", "1", "--sequential"});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;

    std::vector<std::string> order;
    for (const CsvRow &row : sweep.rows)
        order.push_back(row.at("cell") + " " + row.at("phase") + " " + row.at("run") + " " + row.at("order"));
    // Each entry is the cell, phase, run and order. The run number starts again at 1 for each
    // phase, while the order counts on across all cells: the second cell's warm-up is run 1 but
    // order 4, after the first cell's three starts.
    EXPECT_EQ(order,
              std::vector<std::string>({"1 warmup 1 1", "1 measured 1 2", "1 measured 2 3", "2 warmup 1 4",
                                        "2 measured 1 5", "2 measured 2 6", "3 warmup 1 7", "3 measured 1 8",
                                        "3 measured 2 9", "4 warmup 1 10", "4 measured 1 11", "4 measured 2 12"}));
    // The benchmark was started in that order too: depth and count last on its line.
    std::vector<std::string> counts;
    // Takes what follows the last space of the argument line, the sprite count. Each value comes
    // three times, for 1 warm-up and 2 runs, and 10 then 20 repeats because depth is the outer
    // axis.
    for (const BenchmarkStart &start : benchmark_starts(dir.file("log")))
        counts.push_back(start.arguments.substr(start.arguments.rfind(' ') + 1));
    EXPECT_EQ(counts,
              std::vector<std::string>({"10", "10", "10", "20", "20", "20", "10", "10", "10", "20", "20", "20"}));

    EXPECT_TRUE(sweep.summary.at("context").at("sequential").get<bool>());
    for (const nlohmann::json &cell : sweep.summary.at("cells"))
        EXPECT_EQ(cell.at("runs").size(), 2u) << cell.at("key");
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("after 1 warm-up(s); order sequential"),
              std::string::npos);
}

// Every run's resource usage from wait4: in runs.csv per run, in the summary
// per run with the cell's median, and in both reports per cell. The fake
// sleeps in a loop, so it switches voluntarily and has a resident set.
TEST(SweepRun, ResourceUsageOfEveryRunRecordedAndShownPerCell)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8,16", "-n", "10", "-r", "system", "-t", shortest_run,
                             "--runs", "2", "--warmups", "0", "--seed", "3"},
                            {{"LD_LIBRARY_PATH", ""}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_EQ(sweep.rows.size(), 4u);
    // The cells differ only in depth, so the depth is enough to match a cell of the summary with
    // its rows; the values are kept in the order the rows were written.
    std::map<std::string, std::vector<double>> rss_of_depth;
    for (const auto &row : sweep.rows) {
        for (const char *key : {"user_s", "system_s", "max_rss_kib", "voluntary_switches", "involuntary_switches"})
            EXPECT_NE(row.at(key), "") << key;
        EXPECT_GT(std::stod(row.at("max_rss_kib")), 100.0);
        EXPECT_GT(std::stod(row.at("voluntary_switches")), 0.0);
        rss_of_depth[row.at("depth")].push_back(std::stod(row.at("max_rss_kib")));
    }
    for (const nlohmann::json &cell : sweep.summary.at("cells")) {
        const nlohmann::json &rss = cell.at("usage").at("max_rss_kib");
        std::vector<double> runs = rss_of_depth[std::to_string(cell.at("depth").get<int>())];
        // Compared exactly and in order: the summary must list the runs as they were made, with
        // the figures that runs.csv holds.
        EXPECT_EQ(rss.at("runs"), nlohmann::json(runs));
        // The median of two values is their mean.
        EXPECT_DOUBLE_EQ(rss.at("median").get<double>(), (runs[0] + runs[1]) / 2);
        EXPECT_GT(cell.at("usage").at("voluntary_switches").at("median").get<double>(), 0.0);
    }
    std::string markdown = read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("## Resource usage"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| system dummy 640x480 16bpp none 10 |"), std::string::npos) << markdown;
    std::string page = read_file(dir.file("out/report.html"));
    size_t table = page.find("id=\"usage-table\"");
    ASSERT_NE(table, std::string::npos);
    size_t rows = 0;
    // Counts the rows from the table's id up to the first closing tag after it, so that rows of
    // other tables on the page are not taken in. Two cells must give two rows.
    for (size_t at = page.find("<tr data-cell=", table);
         at != std::string::npos && at < page.find("</table>", table); at = page.find("<tr data-cell=", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u);
    EXPECT_NE(page.find("Max RSS KiB"), std::string::npos);
}

// Two sprite images are an axis: every cell runs with each, its run's
// directory holding that image as icon.bmp, the images paired by round, and
// compare --by image compares them; the report shows each cell's resource
// usage. The fake reports the size of its icon.bmp as its frame rate, so
// every run shows which image it had.
TEST(SweepRun, TwoImagesAreAnAxisComparedByImage)
{
    TempDir dir;
    // With the two bytes of "BM" the files are exactly 1000 and 4000 bytes long, and the checks on
    // the frame rate and the ratio rest on these sizes.
    write_file(dir.file("small.bmp"), "BM" + std::string(998, 's'));
    write_file(dir.file("large.bmp"), "BM" + std::string(3998, 'l'));
    // The rate is the image's size plus the last digit of the script's pid, so 1000 to 1009 for
    // small and 4000 to 4009 for large. The sleep runs in the background because a shell runs its
    // trap only once a foreground command has ended, whereas wait returns at once on a signal. The
    // trap also ends that sleep, so none outlives its run.
    std::string fake = write_script(dir.file("spritebench"), R"sh(report() {
    size=$(wc -c < icon.bmp)
    printf "Screen is at 8 bits per pixel\n%s.00 frames per second\n" "$((size + $$ % 10))" > stdout.txt
}
trap 'report; kill $! 2>/dev/null; exit 0' TERM
printf 'Screen is at 8 bits per pixel\n' > stdout.txt
while :; do sleep 1 & wait $!; done
)sh");
    // The first image is given a name and the second only a path, so the second is named after its
    // file, large.bmp.
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "--image", "small=" + dir.file("small.bmp"), "--image",
                                  dir.file("large.bmp"), "-d", "8", "-n", "10,20", "-r", "system", "-t",
                                  shortest_run, "--runs", "6", "--warmups", "0"});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;

    const nlohmann::json &summary = sweep.summary;
    ASSERT_EQ(summary.at("images").size(), 2u);
    EXPECT_EQ(summary.at("images")[0].at("name"), "small");
    EXPECT_EQ(summary.at("images")[1].at("name"), "large.bmp");
    EXPECT_EQ(summary.at("images")[1].at("path"), dir.file("large.bmp"));
    ASSERT_EQ(summary.at("cells").size(), 4u);
    EXPECT_EQ(cell_named(summary, "large.bmp system dummy 640x480 8bpp none 20").at("image"), "large.bmp");
    ASSERT_EQ(sweep.rows.size(), 24u);
    // The 24 rows are 2 images x 2 counts x 6 rounds, so each step covers one pair: the same run
    // with either image.
    for (size_t i = 0; i < sweep.rows.size(); i += 2) {
        // Each run had its own cell's image, and the images ran back to back.
        for (size_t j : {i, i + 1})
            EXPECT_NEAR(std::stod(sweep.rows[j].at("fps")), sweep.rows[j].at("image") == "small" ? 1000 : 4000, 10)
                << "row " << j;
        EXPECT_NE(sweep.rows[i].at("image"), sweep.rows[i + 1].at("image")) << "row " << i;
        EXPECT_EQ(sweep.rows[i].at("run"), sweep.rows[i + 1].at("run")) << "row " << i;
    }
    std::string page = read_file(dir.file("out/report.html"));
    // Cuts the page down to the usage table before counting, so that only its own rows are found,
    // one for each of the four cells.
    std::string usage = page.substr(page.find("id=\"usage-table\""));
    usage = usage.substr(0, usage.find("</table>"));
    size_t usage_rows = 0;
    for (size_t at = usage.find("<tr data-cell="); at != std::string::npos;
         at = usage.find("<tr data-cell=", at + 1))
        ++usage_rows;
    EXPECT_EQ(usage_rows, 4u);

    // The candidate differs fourfold from the baseline, yet compare exits with 0, as no
    // --fail-if-slower limit is given.
    ProgramRun compared = run_process({SWEEP_EXECUTABLE, "compare", dir.file("out/summary.json"), "--by", "image",
                                       "--json", dir.file("comparison.json")},
                                      {}, dir.path);
    EXPECT_EQ(compared.exit_status, 0) << compared.err;
    EXPECT_NE(compared.out.find("Within one sweep by image, paired by round"), std::string::npos) << compared.out;
    nlohmann::json comparison = nlohmann::json::parse(read_file(dir.file("comparison.json")));
    EXPECT_EQ(comparison.at("mode"), "paired");
    EXPECT_EQ(comparison.at("by"), "image");
    ASSERT_EQ(comparison.at("cells").size(), 2u);
    for (const nlohmann::json &cell : comparison.at("cells")) {
        EXPECT_EQ(cell.at("baseline"), "small");
        EXPECT_EQ(cell.at("candidate"), "large.bmp");
        // The pid's digit moves the ratio of two runs between 4000 / 1009, about 3.964, and 4009 /
        // 1000 = 4.009, which the tolerance of 0.05 covers.
        EXPECT_NEAR(cell.at("ratio").get<double>(), 4.0, 0.05);
        EXPECT_EQ(cell.at("pairs"), 6);
    }
}
