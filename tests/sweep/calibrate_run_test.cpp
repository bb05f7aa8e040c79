// spritebench-sweep calibrate end to end on a tiny plan: it counts and
// times the cells, prints the tables, keeps calibration.json with what it
// fitted, and --refit fits the same again from the sweeps it left.
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/calibrate/calibration.h"
#include "sweep/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// One chain of runs, each leaning on files an earlier one left: calibrate leaves the counted
// sweep, the timed sweep and calibration.json under dir's out, the refit reads those sweeps again,
// and the counted sweeps further down take the calibration, or an edited copy of it, as their cost
// model. So the steps cannot be reordered and dir has to live to the end. Each counted sweep has a
// directory of its own, which keeps its output apart from the calibration's.
TEST(CalibrateRun, TinyPlanCountedTimedFittedAndRefitted)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    // Three depths with one count and one size make three cells, and calibrate refuses fewer than
    // three. They differ in depth alone, so any two of them form a pair.
    const std::vector<std::string> plan = {"calibrate", "--benchmark", BENCHMARK_EXECUTABLE,
                                           "--image",   SPRITE_IMAGE,  "-r",
                                           "system",    "-d",          "8,16,32",
                                           "-n",        "10",          "-s",
                                           "64x48",     "--runs",      "2",
                                           "-t",        "0.2",         "--frames",
                                           "3",         "-j",          "2"};
    Sweep run = run_sweep(dir, plan, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    std::string out = dir.file("out");
    EXPECT_TRUE(fs::exists(out + "/counted/summary.json"));
    EXPECT_TRUE(fs::exists(out + "/timed/summary.json"));
    const std::string &printed = run.process.out;
    EXPECT_NE(printed.find("Calibration of the counted cost against this machine's time"), std::string::npos)
        << printed;
    // The 32 bpp cell is expected before the 8 bpp one, although the plan lists 8 first.
    EXPECT_NE(printed.find("| depth | system dummy 64x48 32bpp none 10 | system dummy 64x48 8bpp none 10 |"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("per_library, fitted without the cells it predicts"), std::string::npos) << printed;

    sweep::Calibration calibration = sweep::read_calibration(out + "/calibration.json");
    EXPECT_EQ(calibration.model.name, "per_library");
    nlohmann::json file = nlohmann::json::parse(read_file(out + "/calibration.json"));
    ASSERT_EQ(file["cells"].size(), 3U);
    ASSERT_EQ(file["pairs"].size(), 3U); // 8-16, 8-32 and 16-32 bpp
    for (const nlohmann::json &cell : file["cells"]) {
        EXPECT_EQ(cell["native_runs"].size(), 2U);
        EXPECT_GT(cell["native_seconds"].get<double>(), 0.0);
        EXPECT_GT(cell["estimated_cycles"].get<double>(), 0.0);
        EXPECT_FALSE(cell["libraries"].empty());
    }
    for (const nlohmann::json &pair : file["pairs"]) {
        EXPECT_EQ(pair["axis"], "depth");
        // The comparison is not strict, as a bound may coincide with the ratio when both runs give
        // the same one.
        EXPECT_LE(pair["native_low"].get<double>(), pair["native_ratio"].get<double>());
        EXPECT_GE(pair["native_high"].get<double>(), pair["native_ratio"].get<double>());
    }
    // These come from --runs 2 and --frames 3 of the plan above and change with them.
    EXPECT_EQ(file["plan"]["timed_runs"], 2);
    EXPECT_EQ(file["plan"]["counted_frames"], 3);
    EXPECT_FALSE(file["machine"]["hostname"].get<std::string>().empty());

    // Kept before the refit writes the file again. The comparison below is of the whole text, so
    // the date has to match too: it does because calibrate takes it from the start of the timed
    // sweep, not from the clock. The text is also the base of the edited model further down.
    std::string first = read_file(out + "/calibration.json");
    std::vector<std::string> refit = plan;
    refit.push_back("--refit");
    Sweep again = run_sweep(dir, refit, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(again.process.exit_status, 0) << again.process.err;
    EXPECT_EQ(read_file(out + "/calibration.json"), first);
    // The heading has to be in the first run's output, or its absence from the refit's would prove
    // nothing.
    EXPECT_NE(printed.find("Median estimated cycles a frame"), std::string::npos) << printed;
    EXPECT_EQ(again.process.out.find("Median estimated cycles a frame"), std::string::npos) << "a sweep ran";

    // A counted sweep given the calibration prices its cells by the model
    // and names it with its measured error; one given a file that is not a
    // calibration stops before any run.
    TempDir later;
    // The calibration's path has to stay the last argument: the two later sweeps copy this list
    // and replace its back() with another file.
    const std::vector<std::string> counted = {"--counted",
                                              "--benchmark",
                                              BENCHMARK_EXECUTABLE,
                                              "--image",
                                              SPRITE_IMAGE,
                                              "-r",
                                              "system",
                                              "-d",
                                              "16",
                                              "-n",
                                              "10",
                                              "-s",
                                              "64x48",
                                              "--frames",
                                              "2",
                                              "--warmup-frames",
                                              "1",
                                              "--cost-model",
                                              out + "/calibration.json"};
    Sweep priced = run_sweep(later, counted, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(priced.process.exit_status, 0) << priced.process.err;
    EXPECT_NE(priced.process.out.find("Native time a frame by the cost model per_library (fitted"),
              std::string::npos)
        << priced.process.out;
    EXPECT_NE(priced.process.out.find("- cell 1 (system dummy 64x48 16bpp none 10): "), std::string::npos)
        << priced.process.out;
    const nlohmann::json &model = priced.summary["context"]["counted"]["cost_model"];
    EXPECT_EQ(model["name"], "per_library");
    EXPECT_EQ(model["error"]["rms_percent"].get<double>(), calibration.model_error.rms_percent);
    EXPECT_NE(read_file(later.file("out") + "/summary.md").find("Native time a frame by the cost model"),
              std::string::npos);
    EXPECT_NE(read_file(later.file("out") + "/report.html").find("native µs a frame by the cost model per_library"),
              std::string::npos);

    // A model with terms per depth prices each cell by its own depth's:
    // the 16 bpp cell at 1 ns an estimated cycle, not at the 8 bpp 1 s.
    nlohmann::json by_depth = nlohmann::json::parse(first);
    // Only the model is changed; the version, errors and machine stay as fitted, so the file still
    // reads as a calibration. Terms and weights have to remain lists of one length.
    by_depth["model"]["name"] = "per_call_depth";
    by_depth["model"]["terms"] = {"estimated_cycles@16bpp", "estimated_cycles@8bpp"};
    // Seconds per estimated cycle, in the order of the terms. The weights are a factor of a
    // billion apart, so a price taken from the wrong depth cannot pass for the right one.
    by_depth["model"]["weights"] = {1e-9, 1.0};
    write_file(dir.file("by-depth.json"), by_depth.dump());
    TempDir depth_priced;
    std::vector<std::string> priced_by_depth = counted;
    priced_by_depth.back() = dir.file("by-depth.json");
    Sweep by_cell = run_sweep(depth_priced, priced_by_depth, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(by_cell.process.exit_status, 0) << by_cell.process.err;
    // At 1e-9 s a cycle the price in µs is a thousandth of the cycles: 12345678 cycles print as
    // 12345.7 µs.
    double cycles = by_cell.summary["cells"][0]["median"].get<double>();
    EXPECT_NE(by_cell.process.out.find(
                  fmt::format("- cell 1 (system dummy 64x48 16bpp none 10): {:.1f} µs\n", 1e-3 * cycles)),
              std::string::npos)
        << by_cell.process.out;

    TempDir refused;
    std::vector<std::string> bad = counted;
    // This file is valid JSON written by the sweep itself, so it has to be refused for its
    // content, not for its syntax.
    bad.back() = out + "/timed/summary.json";
    Sweep stopped = run_sweep(refused, bad, {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(stopped.process.exit_status, 2) << stopped.process.err;
    EXPECT_NE(stopped.process.err.find("is not a calibration of spritebench-sweep"), std::string::npos)
        << stopped.process.err;
    EXPECT_FALSE(fs::exists(refused.file("out") + "/summary.json"));
}

} // namespace
