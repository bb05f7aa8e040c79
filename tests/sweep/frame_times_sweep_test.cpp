// spritebench-sweep with the frame probe: frame times per run and per cell
// from the real benchmark, a run without them failing, and nothing of the
// probe reaching a sweep that did not ask for it.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/summary/reader.h"
#include "sweep/error.h"
#include "sweep/run/frame_log.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

// Fixed work on the wall clock is timed by the probe's clock, from the
// first frame's end to the last's, not read from the benchmark's report,
// whose clock counts whole milliseconds. The fault library fixes the
// benchmark's ticks so that its report says 10000 fps (ten frames in one
// millisecond) or, with no tick passed, nothing; the runs are timed all the
// same, with frame times kept or not.
TEST(SweepFrameTimes, FixedWorkIsTimedByTheProbesClock)
{
    if (sanitized_build)
        GTEST_SKIP() << "the fault library cannot share a process with the sanitizers' allocator";
    struct Case {
        const char *ticks;
        bool frame_times;
    };
    for (const Case &c : {Case{"0,1", true}, Case{"5", false}}) {
        SCOPED_TRACE(c.ticks);
        TempDir dir;
        std::string ticked = write_script(dir.file("ticked"), std::string("LD_PRELOAD=\"$LD_PRELOAD:") +
                                                                  SPRITEBENCH_FAULTS + "\" exec " +
                                                                  BENCHMARK_EXECUTABLE + " \"$@\"\n");
        std::vector<std::string> arguments = {"--benchmark", ticked,      "--image",  SPRITE_IMAGE, "-d",
                                              "8",           "-n",        "10",       "-s",         "64x48",
                                              "-r",          "system",    "--frames", "10",         "--runs",
                                              "2",           "--warmups", "0"};
        if (c.frame_times)
            arguments.push_back("--frame-times");
        Sweep sweep = run_sweep(dir, arguments,
                                {{"SDL_VIDEODRIVER", "dummy"}, {"SPRITEBENCH_FAULT_TICKS", c.ticks}});
        ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
        ASSERT_EQ(sweep.rows.size(), 2u);
        for (const CsvRow &row : sweep.rows) {
            EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
            EXPECT_NE(row.at("fps"), "10000.00");
            EXPECT_GT(std::stod(row.at("fps")), 0.0);
            if (!c.frame_times)
                continue;
            // The rate is the one the kept frame ends give.
            sweep::FrameLog log = sweep::read_frame_log(
                dir.file("out/frame-times/run-000" + row.at("order") + ".sbf"));
            EXPECT_EQ(log.frames, 10u);
            char rate[32];
            std::snprintf(rate, sizeof rate, "%.2f", sweep::frame_log_rate(log));
            EXPECT_EQ(row.at("fps"), rate);
        }
        EXPECT_FALSE(fs::exists(dir.file("out/frame-times")) && !c.frame_times);
    }
}

// The real benchmark with every run's frame times recorded and one
// placement seed: per run in runs.csv, per cell in the summary, the raw
// files kept in frame-times/.
TEST(SweepFrameTimes, RealBenchmarkGivesFiguresPerRunAndCell)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8", "-n",
                             "0,100", "-r", "system", "-t", "0.3", "--runs", "2", "--warmups", "1",
                             "--frame-times", "--placement-seed", "4242"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(sweep.summary.at("schema_version"), 5);
    EXPECT_EQ(sweep.summary.at("context").at("placement_seed"), 4242);
    EXPECT_TRUE(sweep.summary.at("context").at("frame_times").get<bool>());

    for (const char *count : {"0", "100"}) {
        const nlohmann::json &cell = cell_named(sweep.summary,
                                                std::string("system dummy 640x480 8bpp none ") + count);
        ASSERT_TRUE(cell.contains("frame_times")) << count;
        const nlohmann::json &times = cell.at("frame_times");
        for (const char *key :
             {"p50_ms", "p90_ms", "p99_ms", "p999_ms", "max_ms", "low_1pct_fps", "low_01pct_fps", "stutters"})
            EXPECT_TRUE(times.contains(key)) << key;
        EXPECT_GT(times.at("p50_ms").get<double>(), 0.0);
        EXPECT_LE(times.at("p50_ms").get<double>(), times.at("p90_ms").get<double>());
        EXPECT_LE(times.at("p99_ms").get<double>(), times.at("p999_ms").get<double>());
        EXPECT_LE(times.at("p999_ms").get<double>(), times.at("max_ms").get<double>());
        EXPECT_LE(times.at("low_01pct_fps").get<double>(), times.at("low_1pct_fps").get<double>());

        // Runs count from 1, as in runs.csv; by default the trace is the
        // slowest run's.
        const nlohmann::json &trace = cell.at("frame_time_trace");
        EXPECT_GE(trace.at("run").get<int>(), 1);
        EXPECT_LE(trace.at("run").get<int>(), 2);
        EXPECT_EQ(trace.at("chosen"), "slowest");
        EXPECT_DOUBLE_EQ(trace.at("fps").get<double>(), cell.at("min").get<double>());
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
    // frames writes a run's file as CSV: a row per interval, the first
    // (the start-up) marked as not counted.
    ProgramRun frames = run_process({SWEEP_EXECUTABLE, "frames", dir.file("out/frame-times/run-0002.sbf")}, {},
                                    dir.path);
    ASSERT_EQ(frames.exit_status, 0) << frames.err;
    std::vector<std::string> lines = lines_of(frames.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "frame,end_ms,interval_ms,counted");
    EXPECT_EQ(lines[1].substr(0, 2), "2,");
    EXPECT_EQ(lines[1].back(), '0');
    EXPECT_EQ(lines[2].substr(0, 2), "3,");
    EXPECT_EQ(lines[2].back(), '1');
    EXPECT_EQ(static_cast<long>(lines.size()) - 2, std::stol(sweep.rows[1].at("frames")))
        << "every interval but the first is counted";

    std::string markdown = read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("## Frame times"), std::string::npos);
    // The plot's data: per cell its median run's trace and its curve.
    std::string plot_data = read_file(dir.file("out/frame-times.dat"));
    EXPECT_NE(plot_data.find("# system dummy 640x480 8bpp none 100: bucket slowest_ms\n0 "), std::string::npos);
    EXPECT_NE(plot_data.find("# percentile ms\n0 "), std::string::npos);
    EXPECT_NE(read_file(dir.file("out/frame-times.gp")).find("index 3 using 1:2"), std::string::npos);
    EXPECT_NE(markdown.find("placement seed 4242"), std::string::npos);
}

// The trace of a chosen run, and stutters over an absolute threshold that
// no frame of the dummy driver reaches.
TEST(SweepFrameTimes, TraceOfAChosenRunAndAbsoluteStutters)
{
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark",
                             BENCHMARK_EXECUTABLE,
                             "--image",
                             SPRITE_IMAGE,
                             "-d",
                             "8",
                             "-n",
                             "10",
                             "-r",
                             "system",
                             "-t",
                             "0.2",
                             "--runs",
                             "3",
                             "--warmups",
                             "0",
                             "--frame-times",
                             "--trace",
                             "2",
                             "--stutter-ms",
                             "4000"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    EXPECT_EQ(sweep.summary.at("context").at("trace"), "run 2");
    EXPECT_EQ(sweep.summary.at("context").at("stutter_ms"), 4000.0);
    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    const nlohmann::json &trace = cell.at("frame_time_trace");
    EXPECT_EQ(trace.at("run"), 2);
    EXPECT_EQ(trace.at("chosen"), "run 2");
    EXPECT_DOUBLE_EQ(trace.at("fps").get<double>(), std::stod(sweep.rows.at(1).at("fps")));
    EXPECT_EQ(cell.at("frame_times").at("stutters"), 0);
    EXPECT_NE(read_file(dir.file("out/report.html")).find("Cell 1, run 2 ("), std::string::npos);
    EXPECT_NE(sweep.process.out.find("frame-times/run-NNNN.sbf (spritebench-sweep frames FILE: CSV)"),
              std::string::npos)
        << sweep.process.out;
}

// compare --measure p99_ms: two runtimes' 99th-percentile frame times,
// paired by round, with the medians in milliseconds and ratios that read
// as for frame rates; a measure the summary lacks per run is refused.
TEST(SweepFrameTimes, CompareTakesAFrameTimeMeasure)
{
    TempDir dir;
    std::string alt = alt_runtime(dir);
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8", "-n", "10",
                             "-r", "system,alt=" + alt, "-t", "0.1", "--runs", "6", "--warmups", "0",
                             "--frame-times"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"LD_LIBRARY_PATH", ""}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    ASSERT_EQ(cell.at("frame_times_runs").at("p99_ms").size(), cell.at("runs").size());

    std::string summary = dir.file("out/summary.json");
    ProgramRun compared = run_process({SWEEP_EXECUTABLE, "compare", summary, "--by", "runtime", "--measure",
                                       "p99_ms", "--json", dir.file("p99.json")},
                                      {}, dir.path);
    ASSERT_EQ(compared.exit_status, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.out.rfind("Measure: p99_ms, run by run; less is better, so ratios are baseline / "
                                 "candidate",
                                 0),
              0u)
        << compared.out;
    EXPECT_NE(compared.out.find("baseline p99_ms"), std::string::npos) << compared.out;
    nlohmann::json json = nlohmann::json::parse(read_file(dir.file("p99.json")));
    EXPECT_EQ(json.at("measure"), "p99_ms");
    EXPECT_EQ(json.at("ratio_of"), "baseline / candidate");
    const nlohmann::json &row = json.at("cells").at(0);
    const nlohmann::json &baseline_cell = cell_named(sweep.summary, "system dummy 640x480 8bpp none 10");
    std::vector<double> p99 = baseline_cell.at("frame_times_runs").at("p99_ms").get<std::vector<double>>();
    std::sort(p99.begin(), p99.end());
    EXPECT_NEAR(row.at("baseline_median").get<double>(), (p99[2] + p99[3]) / 2.0, 1e-9);
    EXPECT_EQ(row.at("pairs"), 6);

    ProgramRun unknown = run_process({SWEEP_EXECUTABLE, "compare", summary, "--by", "runtime", "--measure",
                                      "p98_ms"},
                                     {}, dir.path);
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_NE(unknown.err.find("--measure p98_ms: no such measure (the measures are fps, frames, p50_ms"),
              std::string::npos)
        << unknown.err;
}

// A run that leaves no frame-time file fails with that reason: the fake
// benchmark, a script, presents no frame to the probe.
TEST(SweepFrameTimes, ARunWithoutFrameTimesFailsItsCell)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    Sweep sweep = run_sweep(dir, {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                                  "--runs", "1", "--warmups", "0", "--frame-times"});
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
                            {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                             "--runs", "1", "--warmups", "0"},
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

// A run that drew more frames than the probe's log holds keeps its figures
// over the frames it holds, and the run and its cell say the log was cut
// and how many frames the probe counted.
TEST(SweepFrameTimes, ACutLogIsNamedInTheRunAndTheCell)
{
    TempDir dir;
    write_file(dir.file("1.sbf"), frame_log_bytes(29000000, {100, 100, 100, 100}));
    write_file(dir.file("2.sbf"), frame_log_bytes(5, {100, 100, 100, 100}));
    fs::create_directory(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    // The sprite count, its last argument, picks the file it leaves.
    std::string fake = write_script(dir.file("bench/spritebench"),
                                    "for count; do :; done\n"
                                    "printf 'Screen is at 8 bits per pixel\\n' > stdout.txt\n"
                                    "trap 'cp \"$FAKE_SBF_DIR/$count.sbf\" \"$SPRITEBENCH_PROBE_FRAME_TIMES\"; "
                                    "printf \"10.00 frames per second\\n\" >> stdout.txt; exit 0' TERM\n"
                                    "while :; do sleep 0.01; done\n");
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "1,2", "-r", "system", "-t", "0.2", "--runs",
                             "2", "--warmups", "0", "--frame-times"},
                            {{"FAKE_SBF_DIR", dir.path}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;

    const nlohmann::json &cut = cell_named(sweep.summary, "system dummy 640x480 8bpp none 1").at("frame_times");
    EXPECT_EQ(cut.at("frames"), 6) << "four intervals a run, the first not counted";
    EXPECT_EQ(cut.at("frames_seen"), 58000000);
    EXPECT_EQ(cut.at("cut_logs"), 2);
    const nlohmann::json &whole = cell_named(sweep.summary, "system dummy 640x480 8bpp none 2").at("frame_times");
    EXPECT_EQ(whole.at("frames_seen"), 10);
    EXPECT_EQ(whole.at("cut_logs"), 0);
    ASSERT_EQ(sweep.rows.size(), 4u);
    for (const CsvRow &row : sweep.rows) {
        bool is_cut = row.at("sprites") == "1";
        EXPECT_EQ(row.at("frames"), "3");
        EXPECT_EQ(row.at("frames_seen"), is_cut ? "29000000" : "5");
        EXPECT_EQ(row.at("cut_logs"), is_cut ? "1" : "0");
    }
    const std::string note = ": the probe's log of 2 run(s) was cut, full before the run ended; the figures "
                             "cover 6 frame times of the 58000000 frames counted.";
    std::string markdown = read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("- system dummy 640x480 8bpp none 1" + note), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("8bpp none 2: the probe's log"), std::string::npos);
    EXPECT_NE(read_file(dir.file("out/report.html")).find("<li>Cell 1" + note + "</li>"), std::string::npos);

    // compare reads both back, and takes them as missing only from the
    // summaries of versions that never wrote them.
    EXPECT_EQ(sweep::read_summary(dir.file("out/summary.json")).cells.at(0).frame_times.cut_logs, 2u);
    nlohmann::json older = sweep.summary;
    for (nlohmann::json &cell : older.at("cells")) {
        cell.at("frame_times").erase("frames_seen");
        cell.at("frame_times").erase("cut_logs");
    }
    EXPECT_THROW(sweep::summary_from_text("v3.json", older.dump()), sweep::Error);
    older["schema_version"] = 2;
    EXPECT_NO_THROW(sweep::summary_from_text("v2.json", older.dump()));
}
