// spritebench-sweep as a whole against fake benchmarks (exact figures,
// failures, a child that ignores SIGTERM, an interrupt) and against the
// real benchmark on SDL's dummy driver.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/outputs/json_summary.h"
#include "tests/sweep/sweep_support.h"

using namespace sweep;

namespace fs = std::filesystem;

namespace {

const char *const system_library = "/usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0";

} // namespace

TEST(SweepRun, SmallMatrixGivesEveryCellItsRunsInCsvAndJson)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    fs::create_directory(dir.file("alt"));
    fs::create_symlink(system_library, dir.file("alt/libSDL-1.2.so.0"));

    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8,16", "-n", "10,100", "-r", "system,alt=" + dir.file("alt"),
                             "-t", "0.1", "--runs", "3", "--warmups", "1", "--seed", "5"},
                            {{"LD_LIBRARY_PATH", ""}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;

    // 2 runtimes x 2 depths x 2 counts, each 1 warm-up and 3 runs.
    ASSERT_EQ(sweep.rows.size(), 32u);
    std::map<std::string, int> measured;
    std::set<std::string> orders;
    for (const auto &row : sweep.rows) {
        EXPECT_EQ(row.at("status"), "ok");
        EXPECT_EQ(row.at("seed"), "5");
        EXPECT_EQ(row.at("driver"), "dummy");
        int expected = std::stoi(row.at("depth")) * 1000 + std::stoi(row.at("sprites"));
        EXPECT_EQ(row.at("fps"), std::to_string(expected) + ".00");
        if (row.at("phase") == "measured")
            ++measured[row.at("runtime") + " " + row.at("depth") + " " + row.at("sprites")];
        orders.insert(row.at("order"));
    }
    EXPECT_EQ(orders.size(), 32u);
    ASSERT_EQ(measured.size(), 8u);
    for (const auto &cell : measured)
        EXPECT_EQ(cell.second, 3) << cell.first;

    const nlohmann::json &summary = sweep.summary;
    EXPECT_EQ(summary.at("schema"), "spritebench-sweep-summary");
    EXPECT_EQ(summary.at("schema_version"), 2);
    const nlohmann::json &context = summary.at("context");
    EXPECT_EQ(context.at("seed"), 5);
    EXPECT_FALSE(context.at("interrupted").get<bool>());
    ASSERT_EQ(context.at("runtimes").size(), 2u);
    EXPECT_EQ(context.at("runtimes")[1].at("name"), "alt");
    EXPECT_EQ(context.at("runtimes")[0].at("version"), "1.2.15");
    for (const char *key : {"cpu_model", "cores", "kernel", "command_line", "video_drivers", "screen_sizes"})
        EXPECT_TRUE(context.contains(key)) << key;

    ASSERT_EQ(summary.at("cells").size(), 8u);
    const nlohmann::json &cell = cell_named(summary, "alt dummy 640x480 16bpp none 100");
    EXPECT_EQ(cell.at("status"), "ok");
    EXPECT_EQ(cell.at("runs"), nlohmann::json({16100.0, 16100.0, 16100.0}));
    EXPECT_DOUBLE_EQ(cell.at("median").get<double>(), 16100.0);
    EXPECT_EQ(cell.at("surface").at("screen_depth"), 16);
    EXPECT_TRUE(cell.at("surface").at("rle_blit").get<bool>());

    // Every run in a directory of its own, with the driver and the
    // runtime's library directory in front.
    std::vector<std::string> starts = lines_of(read_file(dir.file("log")));
    ASSERT_EQ(starts.size(), 32u);
    std::set<std::string> run_dirs;
    int alt_runs = 0;
    for (const std::string &start : starts) {
        std::istringstream words(start);
        std::string run_dir, driver, library_path;
        words >> run_dir >> driver >> library_path;
        run_dirs.insert(run_dir);
        EXPECT_EQ(driver, "dummy");
        if (library_path == dir.file("alt"))
            ++alt_runs;
        else
            EXPECT_EQ(library_path, "unset");
        EXPECT_FALSE(fs::exists(run_dir)) << "run directory left behind";
    }
    EXPECT_EQ(run_dirs.size(), 32u);
    EXPECT_EQ(alt_runs, 16);

    SummaryFile read_back = read_summary(dir.file("out/summary.json"));
    EXPECT_EQ(read_back.cells.size(), 8u);
    for (const char *name : {"summary.md", "plot.svg", "plot.png"})
        EXPECT_GT(fs::file_size(dir.file(std::string("out/") + name)), 0u) << name;
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("| alt | 16 | 100 | 16100.0 |"), std::string::npos);
}

TEST(SweepRun, AFailingCellIsReportedWhileTheOthersComplete)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8,3", "-n", "10", "-r", "system", "-t", "0.1", "--runs",
                                  "3", "--warmups", "1"});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &failed = cell_named(sweep.summary, "system dummy 640x480 3bpp none 10");
    EXPECT_EQ(failed.at("status"), "failed");
    EXPECT_EQ(failed.at("runs").size(), 0u);
    EXPECT_EQ(failed.at("failure").at("exit_status"), 2);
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
    EXPECT_EQ(failed_rows, 1);
    EXPECT_NE(read_file(dir.file("out/summary.md")).find("Invalid bits per pixel"), std::string::npos);
}

TEST(SweepRun, AChildThatIgnoresSigtermIsKilledAfterTheTimeout)
{
    TempDir dir;
    fs::create_directory(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    std::string stubborn = write_script(dir.file("bench/spritebench"), R"sh(echo $$ > "$PID_FILE"
trap '' TERM
while :; do sleep 0.02; done
)sh");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", stubborn, "-d", "8", "-n", "10", "-r", "system", "-t", "0.1", "--timeout",
                             "0.3", "--runs", "2", "--warmups", "0"},
                            {{"PID_FILE", dir.file("pid")}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    EXPECT_EQ(cell.at("status"), "failed");
    EXPECT_TRUE(cell.at("failure").at("timed_out").get<bool>());
    EXPECT_EQ(cell.at("failure").at("signal"), SIGKILL);
    EXPECT_TRUE(cell.at("failure").at("exit_status").is_null());
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_EQ(sweep.rows[0].at("timed_out"), "1");

    pid_t child = static_cast<pid_t>(std::stol(read_file(dir.file("pid"))));
    EXPECT_NE(kill(child, 0), 0) << "the stubborn child is still there";
}

TEST(SweepRun, AnInterruptWritesWhatWasMeasured)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    ProgramLaunch launch;
    launch.program = SWEEP_EXECUTABLE;
    launch.arguments = {SWEEP_EXECUTABLE, "--benchmark", fake, "-d", "8", "-n", "10,20", "-r", "system", "-t",
                        "0.1", "--runs", "100", "--warmups", "0", "-o", dir.file("out")};
    launch.directory = dir.path;
    RunningProgram sweep = start_program(launch);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_csv(dir.file("out/runs.csv")).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
        ok_rows += row.at("status") == "ok" ? 1 : 0;
    EXPECT_GE(measured, 3u);
    EXPECT_EQ(measured, ok_rows);
    EXPECT_LT(rows.size(), 200u);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos);
}

// The real benchmark, which leaves its report in stdout.txt and its
// errors in stderr.txt.
TEST(SweepRun, RealBenchmarkOnTheDummyDriver)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8,3", "-n", "10,100", "-r", "system", "-t", "0.3", "--runs",
                             "2", "--warmups", "0"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    for (const char *count : {"10", "100"}) {
        const nlohmann::json &ok = cell_named(sweep.summary, std::string("system dummy 640x480 8bpp none ") + count);
        EXPECT_EQ(ok.at("status"), "ok");
        ASSERT_EQ(ok.at("runs").size(), 2u);
        EXPECT_GT(ok.at("min").get<double>(), 0.0);
        EXPECT_LE(ok.at("min").get<double>(), ok.at("median").get<double>());
        EXPECT_LE(ok.at("median").get<double>(), ok.at("max").get<double>());
        EXPECT_EQ(ok.at("surface").at("screen_depth"), 8);
        EXPECT_EQ(ok.at("surface").at("screen_memory"), "system");

        const nlohmann::json &failed = cell_named(sweep.summary, std::string("system dummy 640x480 3bpp none ") + count);
        EXPECT_EQ(failed.at("status"), "failed");
        EXPECT_EQ(failed.at("failure").at("exit_status"), 2);
        EXPECT_NE(failed.at("failure").at("stderr").get<std::string>().find("bits per pixel"), std::string::npos);
    }
}

// ---- frame times and placement through the probe ----

// The real benchmark with every run's frame times recorded and one
// placement seed: per run in runs.csv, per cell in the summary, the raw
// files kept in frame-times/.
TEST(SweepFrameTimes, RealBenchmarkGivesFiguresPerRunAndCell)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8", "-n", "0,100",
                             "-r", "system", "-t", "0.3", "--runs", "2", "--warmups", "1", "--frame-times",
                             "--placement-seed", "4242"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(sweep.summary.at("schema_version"), 2);
    EXPECT_EQ(sweep.summary.at("context").at("placement_seed"), 4242);
    EXPECT_TRUE(sweep.summary.at("context").at("frame_times").get<bool>());

    for (const char *count : {"0", "100"}) {
        const nlohmann::json &cell = cell_named(sweep.summary, std::string("system dummy 640x480 8bpp none ") + count);
        ASSERT_TRUE(cell.contains("frame_times")) << count;
        const nlohmann::json &times = cell.at("frame_times");
        for (const char *key : {"p50_ms", "p90_ms", "p99_ms", "p999_ms", "max_ms", "low_1pct_fps", "low_01pct_fps",
                                "stutters"})
            EXPECT_TRUE(times.contains(key)) << key;
        EXPECT_GT(times.at("p50_ms").get<double>(), 0.0);
        EXPECT_LE(times.at("p50_ms").get<double>(), times.at("p90_ms").get<double>());
        EXPECT_LE(times.at("p99_ms").get<double>(), times.at("p999_ms").get<double>());
        EXPECT_LE(times.at("p999_ms").get<double>(), times.at("max_ms").get<double>());
        EXPECT_LE(times.at("low_01pct_fps").get<double>(), times.at("low_1pct_fps").get<double>());

        const nlohmann::json &trace = cell.at("frame_time_trace");
        EXPECT_LT(trace.at("run").get<int>(), 2);
        EXPECT_GT(trace.at("ms").size(), 0u);
        EXPECT_LE(trace.at("ms").size(), 2000u);
        const nlohmann::json &curve = cell.at("frame_time_curve");
        ASSERT_EQ(curve.size(), 13u);
        EXPECT_EQ(curve.front().at(0), 0);
        EXPECT_EQ(curve.back().at(0), 100);
        EXPECT_DOUBLE_EQ(curve.back().at(1).get<double>(), times.at("max_ms").get<double>());
    }

    ASSERT_EQ(sweep.rows.size(), 6u);
    for (const auto &row : sweep.rows) {
        EXPECT_EQ(row.at("placement_seed"), "4242");
        EXPECT_GT(std::stol(row.at("frames")), 0) << "warm-ups too";
        EXPECT_FALSE(row.at("p999_ms").empty());
        EXPECT_TRUE(fs::exists(dir.file("out/frame-times/run-000" + row.at("order") + ".sbf"))) << row.at("order");
    }
    std::string markdown = read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("## Frame times"), std::string::npos);
    // The plot's data: per cell its median run's trace and its curve.
    std::string plot_data = read_file(dir.file("out/frame-times.dat"));
    EXPECT_NE(plot_data.find("# system dummy 640x480 8bpp none 100: bucket slowest_ms\n0 "), std::string::npos);
    EXPECT_NE(plot_data.find("# percentile ms\n0 "), std::string::npos);
    EXPECT_NE(read_file(dir.file("out/frame-times.gp")).find("index 3 using 1:2"), std::string::npos);
    EXPECT_NE(markdown.find("placement seed 4242"), std::string::npos);
}

// A run that leaves no frame-time file fails with that reason: the fake
// benchmark, a script, presents no frame to the probe.
TEST(SweepFrameTimes, ARunWithoutFrameTimesFailsItsCell)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", "0.2", "--runs",
                                  "1", "--warmups", "0", "--frame-times"});
    EXPECT_EQ(sweep.process.exit_status, 1);
    const nlohmann::json &cell = cell_named(sweep.summary, "system dummy 640x480 8bpp none 10");
    EXPECT_EQ(cell.at("status"), "failed");
    EXPECT_NE(cell.at("failure").at("reason").get<std::string>().find("no frame times"), std::string::npos)
        << cell.at("failure");
    EXPECT_FALSE(cell.contains("frame_times"));
}

// Without the probe's options nothing of it appears, and the probe
// variables of the sweep's own environment do not reach the benchmark.
TEST(SweepFrameTimes, WithoutThemNoColumnsFilledAndNoVariablesPassed)
{
    TempDir dir;
    fs::create_directory(dir.file("bench"));
    std::string fake = write_script(dir.file("bench/spritebench"),
                                    "env | grep '^SPRITEBENCH_PROBE\\|^LD_PRELOAD' >> \"$FAKE_LOG\"\n"
                                    "printf 'Screen is at 8 bits per pixel\\n' > stdout.txt\n"
                                    "trap 'printf \"10.00 frames per second\\n\" >> stdout.txt; exit 0' TERM\n"
                                    "while :; do sleep 0.01; done\n");
    write_file(dir.file("bench/icon.bmp"), "BM");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", "0.2", "--runs", "1",
                             "--warmups", "0"},
                            {{"SPRITEBENCH_PROBE_SEED", "3"}, {"SPRITEBENCH_PROBE_CAPTURE", "1"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(read_file(dir.file("log")), "");
    EXPECT_TRUE(sweep.summary.at("context").at("placement_seed").is_null());
    EXPECT_FALSE(cell_named(sweep.summary, "system dummy 640x480 8bpp none 10").contains("frame_times"));
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_EQ(sweep.rows[0].at("frames"), "");
    EXPECT_EQ(sweep.rows[0].at("placement_seed"), "");
    EXPECT_FALSE(fs::exists(dir.file("out/frame-times")));
}
