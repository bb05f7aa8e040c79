// The sweep's pages in a real browser: headless Chromium opens the report of
// a real small sweep, a report with hostile text from a benchmark, and a
// comparison, checks what a reader meets at a desktop's and a phone's width,
// and takes screenshots (left in the build directory for a look).
#include <cstdlib>
#include <filesystem>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/compare/matching.h"
#include "sweep/compare/html_compare.h"
#include "sweep/files.h"
#include "sweep/outputs/html_report.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/writer.h"
#include "tests/support/history_support.h"
#include "tests/support/summary_support.h"
#include "tests/support/sweep_support.h"

// Valgrind cannot run a program built with the address sanitizer.

namespace fs = std::filesystem;

namespace {

// Skips the test when Chromium is missing, unless the run asks for it.
#define REQUIRE_CHROMIUM() \
    do { \
        if (!sweep::on_path("chromium")) { \
            if (std::getenv("SPRITEBENCH_REQUIRE_BROWSER")) \
                FAIL() << "chromium is missing"; \
            GTEST_SKIP() << "chromium is not installed"; \
        } \
    } while (0)

std::vector<std::string> chromium(const TempDir &dir, std::vector<std::string> arguments)
{
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "chromium",
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-dev-shm-usage",
                                     "--no-first-run",
                                     "--user-data-dir=" + dir.file("profile"),
                                     "--allow-file-access-from-files",
                                     "--enable-logging=stderr",
                                     "--v=0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string unescaped(std::string text)
{
    for (const auto &entity : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}}) {
        for (size_t at = text.find(entity.first); at != std::string::npos;
             at = text.find(entity.first, at + entity.second.size()))
            text.replace(at, entity.first.size(), entity.second);
    }
    return text;
}

struct BrowserView {
    nlohmann::json widths; // "1280" and "375": what the check page found there
    std::vector<std::string> console;
    std::string log;
};

// Opens page through the check page and collects its findings and every
// console message the browser logged.
BrowserView view_in_browser(const TempDir &dir, const std::string &page, const std::string &table)
{
    std::string url = "file://" + std::string(PAGE_CHECK) + "?table=" + table + "&page=file://" + page;
    ProgramRun run = run_process(chromium(dir, {"--dump-dom", url}), {}, dir.path, 90.0);
    BrowserView view;
    view.log = run.err;
    for (const std::string &line : lines_of(run.err)) {
        if (line.find(":CONSOLE") != std::string::npos)
            view.console.push_back(line);
    }
    size_t start = run.out.find("<pre id=\"result\">");
    size_t end = run.out.find("</pre>", start);
    if (start == std::string::npos || end == std::string::npos)
        return view;
    start += std::string("<pre id=\"result\">").size();
    view.widths = nlohmann::json::parse(unescaped(run.out.substr(start, end - start)), nullptr, false);
    return view;
}

// A PNG screenshot of the page at this width; its width as the PNG says.
int screenshot(const TempDir &dir, const std::string &page, int width, const std::string &name)
{
    fs::create_directories(SCREENSHOT_DIR);
    std::string path = std::string(SCREENSHOT_DIR) + "/" + name;
    fs::remove(path);
    run_process(chromium(dir, {"--hide-scrollbars", "--window-size=" + std::to_string(width) + ",2000",
                               "--screenshot=" + path, "file://" + page}),
                {}, dir.path, 90.0);
    std::string png = read_file(path);
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(png[i]); };
    return (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
}

// What every page must show at both widths: the rows and plots expected,
// all titled and drawn, no script, nothing fetched, nothing wider than the
// screen, and no console message. The only images are those drawn in as
// PNG data, each decoded.
void expect_readable(const BrowserView &view, size_t rows, size_t plots, size_t images = 0)
{
    EXPECT_TRUE(view.console.empty()) << view.console.front();
    ASSERT_TRUE(view.widths.is_object()) << view.log;
    for (const char *width : {"1280", "375"}) {
        SCOPED_TRACE(std::string("at ") + width + " px");
        const nlohmann::json &seen = view.widths.at(width);
        EXPECT_EQ(seen.at("rows").get<size_t>(), rows);
        EXPECT_EQ(seen.at("plots").get<size_t>(), plots);
        EXPECT_EQ(seen.at("untitled_plots"), 0);
        EXPECT_EQ(seen.at("unseen_plots"), 0);
        EXPECT_EQ(seen.at("scripts"), 0);
        EXPECT_EQ(seen.at("images").get<size_t>(), images);
        EXPECT_EQ(seen.at("embedded_images").get<size_t>(), images);
        EXPECT_EQ(seen.at("drawn_images").get<size_t>(), images);
        EXPECT_EQ(seen.at("resources"), 0);
        EXPECT_FALSE(seen.at("injected").get<bool>());
        EXPECT_LE(seen.at("overflow").get<int>(), 0);
    }
    // A desktop's width shows every column of every table without scrolling.
    EXPECT_EQ(view.widths.at("1280").at("hidden_columns"), nlohmann::json::array());
}

size_t cells_with_runs(const nlohmann::json &summary)
{
    size_t count = 0;
    for (const nlohmann::json &cell : summary.at("cells"))
        count += cell.at("runs").empty() ? 0u : 1u;
    return count;
}

} // namespace

TEST(BrowserPage, ReportOfARealSweepReadsAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    nlohmann::json summary = run_sweep(dir,
                                       {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8,16",
                                        "-n", "10,100", "-r", "system", "-t", "0.2", "--runs", "3", "--warmups",
                                        "0"},
                                       {{"SDL_VIDEODRIVER", "dummy"}})
                                 .summary;
    ASSERT_TRUE(summary.is_object());
    std::string page = dir.file("out/report.html");
    ASSERT_EQ(summary.at("cells").size(), 4u);

    BrowserView view = view_in_browser(dir, page, "cells-table");
    expect_readable(view, 4, 1 + cells_with_runs(summary));
    EXPECT_NE(view.widths["1280"]["title"].get<std::string>().find("spritebench sweep"), std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "report-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 390, "report-390.png"), 390);
}

// A benchmark that writes markup into its stderr.txt: the page shows it as
// text, and none of it runs.
TEST(BrowserPage, HostileErrorOutputShowsAsTextAndNeverRuns)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    fs::create_directory(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    std::string bench = write_script(
        dir.file("bench/spritebench"),
        R"sh(trap 'printf "Screen is at 8 bits per pixel\n812.00 frames per second\n" > stdout.txt; exit 0' TERM
case " $* " in
*" -bpp 16 "*)
    printf '%s\n' "<script>document.documentElement.setAttribute('data-injected','1')</script><img src=x onerror=\"document.documentElement.setAttribute('data-injected','1')\">" > stderr.txt
    exit 2 ;;
esac
echo 'Screen is at 8 bits per pixel' > stdout.txt
while :; do sleep 1 & wait $!; done
)sh");
    Sweep sweep = run_sweep(dir, {"--benchmark", bench, "-d", "8,16", "-n", "10", "-r", "system", "-t",
                                  shortest_run, "--runs", "2", "--warmups", "0"});
    ASSERT_TRUE(sweep.summary.is_object());
    std::string page = dir.file("out/report.html");

    BrowserView view = view_in_browser(dir, page, "cells-table");
    expect_readable(view, 2, 2);
    std::string text = view.widths["1280"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("<script>document.documentElement.setAttribute"), std::string::npos);
    EXPECT_NE(text.find("<img src=x onerror="), std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "report-hostile-1280.png"), 1280);
}

// Frame times as a sweep records them, added to a real sweep's summary:
// their tables, the curve of all cells and a trace per cell.
TEST(BrowserPage, FrameTimesReadAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d", "8,16", "-n",
                             "10", "-r", "system", "-t", "0.2", "--runs", "2", "--warmups", "0"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    sweep::SweepSummary summary = sweep::read_summary(dir.file("out/summary.json"));
    for (sweep::CellOutcome &cell : summary.cells) {
        double base = cell.cell.depth / 8.0;
        cell.has_frame_times = true;
        cell.frame_times = {4000, base, base * 1.2, base * 2, base * 4, base * 9, 500 / base, 250 / base, 3};
        cell.trace_run = 0;
        cell.frame_time_trace.clear();
        for (int i = 0; i < 2000; ++i)
            cell.frame_time_trace.push_back(base * (i % 500 == 7 ? 9 : 1 + (i % 13) / 20.0));
        cell.frame_time_curve.clear();
        for (double pct : {0.0, 1.0, 5.0, 10.0, 25.0, 50.0, 75.0, 90.0, 95.0, 99.0, 99.5, 99.9, 100.0})
            cell.frame_time_curve.push_back({pct, base * (1 + pct / 50.0 + (pct > 99 ? 6 : 0))});
    }
    summary = sweep::summary_from_text("frame-times/summary.json", sweep::summary_text(summary));
    std::string page = dir.file("frame-times.html");
    write_file(page, sweep::report_page(summary));
    BrowserView view = view_in_browser(dir, page, "frame-times-table");
    // The main plot, a distribution per cell, the curve and a trace per cell.
    expect_readable(view, 2, 1 + 2 + 1 + 2);
    EXPECT_NE(view.widths["1280"]["body_text"].get<std::string>().find("Frame time at each percentile"),
              std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "report-frame-times-1280.png"), 1280);
}

// A counted sweep's page: the table of counted measures, and per cell a
// bar of its frame by library and a table of its top functions.
TEST(BrowserPage, CountedWorkReadsAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    Sweep sweep = run_sweep(dir,
                            {"--counted", "--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-d",
                             "8,16", "-n", "10", "-s", "64x48", "--frames", "2", "-r", "system"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    std::string page = dir.file("out/report.html");
    BrowserView view = view_in_browser(dir, page, "counted-table");
    // The main plot, a distribution per cell and a library bar per cell.
    expect_readable(view, 2, 1 + 2 + 2);
    std::string text = view.widths["1280"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("Where a frame goes"), std::string::npos);
    EXPECT_NE(text.find("libSDL-1.2.so"), std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "report-counted-1280.png"), 1280);
}

// A counted sweep sampled too, classic SDL and sdl12-compat where it is
// installed: each cell's card holds a second bar, of its native time by
// library, and tables of its SDL calls and functions with the counted
// share beside the native one.
TEST(BrowserPage, CountedAndNativeProfilesReadAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    if (!sweep::on_path("valgrind") || sanitized_build || !sweep::on_path("perf"))
        GTEST_SKIP() << "valgrind or perf is not installed, or the benchmark is built with the sanitizers, which "
                        "valgrind cannot run";
    TempDir dir;
    const char *compat = "/usr/lib/x86_64-linux-gnu/sdl12-compat";
    bool both = fs::exists(std::string(compat) + "/libSDL-1.2.so.0");
    Sweep sweep = run_sweep(dir,
                            {"--counted", "--native-profile", "-t", "0.5", "--benchmark", BENCHMARK_EXECUTABLE,
                             "--image", SPRITE_IMAGE, "-d", "16,32", "-n", "10", "-s", "64x48", "--frames", "2",
                             "-r", both ? std::string("system,sdl12-compat=") + compat : std::string("system")},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &cells = sweep.summary.at("cells");
    for (const nlohmann::json &cell : cells)
        if (!cell.contains("native_profile"))
            GTEST_SKIP() << "perf may not sample here: " << cell.value("native_profile_absent", "");
    std::string page = dir.file("out/report.html");
    BrowserView view = view_in_browser(dir, page, "native-calls-1");
    // A row per SDL call either profile names; the main plot, and per cell
    // a distribution and two library bars.
    std::set<std::string> calls;
    for (const nlohmann::json *list :
         {&cells.at(0).at("native_profile").at("sdl_calls"), &cells.at(0).at("sdl_calls")})
        for (const nlohmann::json &call : *list)
            calls.insert(call.at("function").get<std::string>() + " " + call.at("library").get<std::string>());
    expect_readable(view, calls.size(), 1 + 3 * cells.size());
    std::string text = view.widths["1280"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("native time by library, sampled"), std::string::npos);
    EXPECT_NE(text.find("Counted %"), std::string::npos);
    EXPECT_NE(text.find("SDL_UpperBlit"), std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "report-native-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 390, "report-native-390.png"), 390);
}

TEST(BrowserPage, ComparisonReadsAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    sweep::Comparison comparison;
    comparison.noise_percent = 3.0;
    comparison.paired = true;
    comparison.within_one_sweep = true;
    comparison.by = "benchmark";
    comparison.files = {{"old", "old/summary.json"}, {"new <b>", "new.json"}};
    comparison.warnings = {"<script>document.documentElement.setAttribute('data-injected','1')</script>"};
    comparison.cells = {compared_cell("system, dummy, 640x480, 8 bpp, flags none, 100 sprites", 0.82, 0.79, 0.85,
                                      0.0001, sweep::Verdict::slower, 1000.0),
                        compared_cell("system, dummy, 640x480, 16 bpp, flags none, 100 sprites", 1.01, 0.97, 1.04,
                                      0.6, sweep::Verdict::same, 900.0),
                        uncompared_cell("system, dummy, 640x480, 32 bpp, flags none, 100 sprites",
                                        sweep::CellState::failed, "the candidate's runs failed: exit status 2")};
    std::string page = dir.file("comparison.html");
    write_file(page, sweep::comparison_page(comparison));
    BrowserView view = view_in_browser(dir, page, "comparison-table");
    // The three cells under the one candidate's heading.
    expect_readable(view, 4, 1);
    EXPECT_NE(view.widths["375"]["body_text"].get<std::string>().find("<script>document"), std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "comparison-1280.png"), 1280);
}

// A counted comparison: ratios to five places, counts in millions, a reason
// beside figures, and the functions whose cost changed, one of them a long
// C++ name: every column in view at a desktop's width.
TEST(BrowserPage, CountedComparisonReadsAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    sweep::Comparison comparison;
    comparison.noise_percent = 0.05;
    comparison.paired = true;
    comparison.within_one_sweep = true;
    comparison.counted = true;
    comparison.measure = "estimated_cycles";
    comparison.by = "benchmark";
    comparison.files = {{"counted", "counted/summary.json"}};
    sweep::ComparedCell slower = compared_cell("system, dummy, 640x480, 32 bpp, flags none, 10000 sprites",
                                               1.10612, 1.10598, 1.10631, 0.0, sweep::Verdict::slower,
                                               123456789.0);
    slower.function_changes = {
        {"std::vector<SpriteState, std::allocator<SpriteState> >::_M_realloc_insert<SpriteState const&>",
         "spritebench", 1234567.0, 2345678.0},
        {"SDL_RLEBlit", "libSDL-1.2.so.0.11.4", 9876543.0, 9876000.0}};
    sweep::ComparedCell varying = compared_cell("sdl12-compat, dummy, 640x480, 8 bpp, flags none, 100 sprites",
                                                1.00021, 0.99987, 1.00054, 0.0, sweep::Verdict::inconclusive,
                                                3456789.0);
    varying.reason = "the baseline's runs differ by 0.0123 %: its work varies from run to run";
    comparison.cells = {slower, varying};
    std::string page = dir.file("counted-comparison.html");
    write_file(page, sweep::comparison_page(comparison));
    BrowserView view = view_in_browser(dir, page, "comparison-table");
    expect_readable(view, 3, 1);
    EXPECT_NE(view.widths["1280"]["body_text"].get<std::string>().find("Where the cost changed"),
              std::string::npos);
    EXPECT_EQ(screenshot(dir, page, 1280, "comparison-counted-1280.png"), 1280);
}

// A counted comparison by runtime priced by a fitted model: the model's
// table beside the count's, its long configurations and the model's name
// and error in its lede, every column in view at both widths.
TEST(BrowserPage, CountedComparisonWithAFittedModelReadsAtBothWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    sweep::LabelledSummary file;
    file.label = "counted";
    file.summary.path = dir.file("counted/summary.json");
    file.summary.context.counted = sweep::CountedFacts{};
    file.summary.context.counted->cost_model = sweep::CostModelFacts{"per_library",
                                                                     "/home/user/calibrations/calibration.json",
                                                                     "2027-01-02T08:00:00.000Z",
                                                                     "host",
                                                                     {"library:libSDL-1.2.so.0.11.4", "library:*"},
                                                                     {0.0489e-9, 0.0254e-9},
                                                                     30.4,
                                                                     185.4,
                                                                     50.6,
                                                                     261.9};
    for (const char *runtime : {"system", "sdl12-compat"})
        for (int depth : {8, 32}) {
            sweep::CellOutcome cell;
            cell.cell = {runtime, "dummy", 640, 480, depth, 0, 1000};
            cell.status = sweep::CellStatus::ok;
            cell.has_counted = true;
            bool classic = std::string(runtime) == "system";
            double cycles = (classic ? 2.6e6 : 22.2e6) * (depth == 8 ? 1.0 : 1.5);
            cell.measures["estimated_cycles"] = {cycles, cycles};
            cell.counted.median.estimated_cycles = cycles;
            if (classic)
                cell.counted.libraries = {{"libSDL-1.2.so.0.11.4", 0.7 * cycles}, {"libc.so.6", 0.3 * cycles}};
            else
                cell.counted.libraries = {{"libSDL-1.2.so.1.2.60", 0.05 * cycles},
                                          {"libSDL2-2.0.so.0.2600.5", 0.95 * cycles}};
            file.summary.cells.push_back(cell);
        }
    sweep::CompareOptions options;
    options.by = "runtime";
    sweep::Comparison comparison = sweep::compare_within(file, options);
    std::string page = dir.file("comparison-modelled.html");
    write_file(page, sweep::comparison_page(comparison));
    BrowserView view = view_in_browser(dir, page, "cost-model-table");
    expect_readable(view, 2, 1);
    std::string text = view.widths["375"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("leave-one-out error over the calibration's pairs of cells 30.4 % rms"), std::string::npos)
        << text;
    EXPECT_EQ(screenshot(dir, page, 1280, "comparison-modelled-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 375, "comparison-modelled-375.png"), 375);
}

// A sweep of a baseline, its twin and two candidates compared by benchmark:
// three groups of rows, each under its candidate's heading with its overall
// line, and the candidate in the first column, in view at both widths.
TEST(BrowserPage, ComparisonGroupsRowsByCandidate)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    sweep::LabelledSummary file;
    file.label = "abcd";
    file.summary.path = dir.file("abcd/summary.json");
    file.summary.schema_version = 3;
    for (const char *name : {"base", "twin", "fewer", "more"})
        file.summary.benchmarks.push_back({name, std::string("/") + name, name});
    const std::pair<const char *, double> factors[] = {{"base", 1.0},
                                                       {"twin", 1.0},
                                                       {"fewer", 1.05},
                                                       {"more", 0.97}};
    int offset = 0;
    for (const auto &[name, factor] : factors) {
        ++offset;
        for (int depth : {8, 16}) {
            sweep::CellOutcome cell;
            cell.cell = {"system", "dummy", 640, 480, depth, 0, 1000, name};
            cell.status = sweep::CellStatus::ok;
            for (int round = 0; round < 12; ++round) {
                cell.measures["fps"].push_back(factor * (2000.0 + 10.0 * round) *
                                               (1.0 + 0.001 * ((round * 7 + depth + 3 * offset) % 5)));
                cell.rounds.push_back(round);
            }
            file.summary.cells.push_back(cell);
        }
    }
    sweep::CompareOptions options;
    options.by = "benchmark";
    sweep::Comparison comparison = sweep::compare_within(file, options);
    ASSERT_EQ(comparison.overall.size(), 3u);
    std::string page = dir.file("comparison.html");
    write_file(page, sweep::comparison_page(comparison));
    BrowserView view = view_in_browser(dir, page, "comparison-table");
    expect_readable(view, 3 + 6, 1);
    for (const char *width : {"1280", "375"}) {
        SCOPED_TRACE(std::string("at ") + width + " px");
        const nlohmann::json &groups = view.widths[width]["groups"];
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_EQ(groups[0].get<std::string>().rfind("twin against base: same overall, geometric mean 1.000", 0),
                  0u)
            << groups[0];
        EXPECT_EQ(groups[1].get<std::string>().rfind("fewer against base: faster overall", 0), 0u) << groups[1];
        EXPECT_EQ(groups[2].get<std::string>().rfind("more against base: slower overall", 0), 0u) << groups[2];
        EXPECT_EQ(view.widths[width]["first_cells_in_view"], 6);
    }
    std::string text = view.widths["1280"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("more: overall (geometric mean of 2)"), std::string::npos);
    EXPECT_NE(text.find("more: system dummy 640x480 16bpp none 1000"), std::string::npos) << text;
    EXPECT_EQ(screenshot(dir, page, 1280, "comparison-groups-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 375, "comparison-groups-375.png"), 375);
}

// The history page of a store of sixteen sweeps, one cell whose frame rate
// steps and one without: the table of change points and a trend plot per
// series, drawn.
TEST(BrowserPage, HistoryReadsAtDesktopAndPhoneWidths)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    for (int entry = 0; entry < 16; ++entry) {
        double stepped = entry < 10 ? 5000.0 : 4000.0;
        std::string name = "s" + std::to_string(entry);
        std::string sweep_dir =
            write_test_summary(dir, name, {{100, runs_around(stepped)}, {1000, runs_around(900.0 + entry % 3)}},
                               "2026-01-01T00:00:" + std::string(entry < 10 ? "0" : "") + std::to_string(entry) +
                                   ".000Z");
        ASSERT_EQ(run_history(dir, {"add", sweep_dir, "--store", "h.sqlite"}).exit_status, 0);
    }
    ProgramRun report = run_history(dir, {"report", "--store", "h.sqlite", "-o", "page"});
    ASSERT_EQ(report.exit_status, 0) << report.err;
    std::string page = dir.file("page/history.html");
    BrowserView view = view_in_browser(dir, page, "change-points");
    // A plot per cell and measure: the frame rate and the five of resource usage.
    expect_readable(view, 1, 2 * 6);
    std::string text = view.widths["1280"]["body_text"].get<std::string>();
    EXPECT_NE(text.find("-20.0 %"), std::string::npos) << text;
    EXPECT_EQ(screenshot(dir, page, 1280, "history-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 375, "history-375.png"), 375);
}

// The gate's state at the newest entry on the history page: one cell
// suspect, one confirmed, and once the confirmed step is accepted, the
// acceptance listed and that cell no longer judged against the old level.
TEST(BrowserPage, HistoryShowsTheGatesState)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    for (int entry = 0; entry < 14; ++entry) {
        double wobble = 1.0 + 0.004 * (entry % 3);
        double confirmed = entry < 12 ? 5000.0 : 4500.0, suspect = entry < 13 ? 900.0 : 810.0;
        std::string name = fmt::format("s{:02}", entry);
        std::string sweep_dir = write_test_summary(dir, name,
                                                   {{100, runs_around(confirmed * wobble)},
                                                    {1000, runs_around(suspect * wobble)}},
                                                   fmt::format("2026-01-01T00:00:{:02}.000Z", entry));
        ASSERT_EQ(run_history(dir, {"add", sweep_dir, "--store", "h.sqlite", "--commit", name}).exit_status, 0);
    }
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "before accepting");
        if (accepted) {
            ASSERT_EQ(run_history(dir, {"accept", "s12", "--store", "h.sqlite", "--cell", "*100"}).exit_status, 0);
        }
        ProgramRun report = run_history(dir,
                                        {"report", "--store", "h.sqlite", "-o", "page", "--fail-if-slower", "1"});
        ASSERT_EQ(report.exit_status, 0) << report.err;
        std::string page = dir.file("page/history.html");
        BrowserView view = view_in_browser(dir, page, "gate");
        expect_readable(view, accepted ? 1 : 2, 2 * 6);
        std::string text = view.widths["375"]["body_text"].get<std::string>();
        EXPECT_NE(text.find("suspect: the next entry confirms or clears it"), std::string::npos) << text;
        EXPECT_EQ(text.find("confirmed: the step is at s12") == std::string::npos, accepted) << text;
        EXPECT_EQ(text.find("Steps accepted as the level") == std::string::npos, !accepted) << text;
    }
    EXPECT_EQ(screenshot(dir, dir.file("page/history.html"), 1280, "history-gate-1280.png"), 1280);
}

// A validation of a program that one runtime draws apart from frame 2: the
// page names the first differing frame and its share, and shows both
// captures and the difference image, decoded from the page itself.
TEST(BrowserPage, ValidationShowsTheFirstDifferingFrameAndItsDifference)
{
    REQUIRE_CHROMIUM();
    TempDir dir;
    std::string again = alt_runtime(dir);
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    ProgramRun run = run_process({SWEEP_EXECUTABLE, "validate", "--program",
                                  std::string("game=@") + dir.file("game") + " " + PACED_GAME +
                                      " heeds level.dat differ-on=/alt:2",
                                  "-r", "system,again=" + again, "--frames", "1,2,3", "-o", dir.file("out")},
                                 {{"SDL_VIDEODRIVER", "dummy"}}, dir.path);
    ASSERT_EQ(describe(run), "exit 1") << run.err;
    std::string page = dir.file("out/validation.html");
    BrowserView view = view_in_browser(dir, page, "verdicts");
    expect_readable(view, 1, 0, 3);
    for (const char *width : {"1280", "375"}) {
        std::string text = view.widths[width]["body_text"].get<std::string>();
        EXPECT_NE(text.find("First differs at frame 2: 0.521 % of its pixels (16 of 3072)"), std::string::npos)
            << text;
    }
    EXPECT_EQ(screenshot(dir, page, 1280, "validation-1280.png"), 1280);
    EXPECT_EQ(screenshot(dir, page, 375, "validation-375.png"), 375);
}
