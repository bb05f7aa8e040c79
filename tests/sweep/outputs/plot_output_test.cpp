// The gnuplot plot's script and data: the layout chosen for the matrix,
// a colour and marker per series, quartile boxes, axes fitted to the data.
#include "sweep/outputs/plot_output.h"

#include <filesystem>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/summary_support.h"

namespace {

sweep::CellOutcome cell(int depth, int sprites, std::vector<double> runs)
{
    return test_outcome(test_cell(depth, sprites), runs);
}

// The sweep as summary.json holds it.
sweep::SweepSummary summary_of(std::vector<sweep::CellOutcome> cells)
{
    sweep::SweepSummary summary = test_sweep(std::move(cells));
    summary.context.runs = 5;
    return round_trip(summary);
}

std::set<std::string> matches(const std::string &text, const std::string &pattern)
{
    std::set<std::string> found;
    std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(GnuplotPlot, SeveralCountsGiveLinesOnAxesFittedToTheData)
{
    TempDir dir;
    sweep::write_plot(dir.path,
                      summary_of({cell(8, 100, {17627, 17500, 17400, 17450, 9000}),
                                  cell(8, 10000, {458, 470, 465}), cell(16, 100, {12000, 12100}),
                                  cell(16, 10000, {500, 510}), cell(32, 100, {9000}), cell(32, 10000, {700})}));
    std::string script = read_file(dir.file("plot.gp"));
    EXPECT_NE(script.find("set logscale x"), std::string::npos);
    EXPECT_NE(script.find("set logscale y"), std::string::npos);
    EXPECT_NE(script.find("set xtics (100, 10000)"), std::string::npos);
    // Not whole decades around 458 to 17627.
    std::smatch range;
    ASSERT_TRUE(std::regex_search(script, range, std::regex(R"(set yrange \[([0-9.e+]+):([0-9.e+]+)\])")));
    EXPECT_GT(std::stod(range[1]), 400);
    EXPECT_LT(std::stod(range[2]), 20000);
    EXPECT_EQ(matches(script, R"re(with linespoints lc rgb "(#[0-9A-F]{6})")re").size(), 3u);
    EXPECT_EQ(matches(script, R"re(with linespoints lc rgb "#[0-9A-F]{6}" lw 2 pt ([0-9]+))re").size(), 3u);
    EXPECT_NE(script.find("with candlesticks"), std::string::npos);
    EXPECT_EQ(script.find("yerrorlines"), std::string::npos);
    // The run far below the others is a point of its own, not a whisker's end.
    std::string data = read_file(dir.file("plot.dat"));
    EXPECT_NE(data.find(" 9000.000\n"), std::string::npos);
    EXPECT_NE(script.find("pt 6"), std::string::npos);
}

// With one sprite count every series gets a column of its own instead of
// piling up at one x position.
TEST(GnuplotPlot, OneCountGivesAColumnPerSeries)
{
    TempDir dir;
    sweep::write_plot(dir.path, summary_of({cell(8, 500, {900, 910}), cell(16, 500, {800, 805}),
                                            cell(32, 500, {700, 702})}));
    std::string script = read_file(dir.file("plot.gp"));
    EXPECT_NE(script.find("set xtics (\"8 bpp, system\" 1, \"16 bpp, system\" 2, \"32 bpp, system\" 3)"),
              std::string::npos);
    EXPECT_EQ(script.find("logscale x"), std::string::npos);
    EXPECT_EQ(script.find("logscale y"), std::string::npos);
    EXPECT_EQ(matches(script, R"re(with points lc rgb "(#[0-9A-F]{6})")re").size(), 3u);
    std::string data = read_file(dir.file("plot.dat"));
    EXPECT_NE(data.find("\n1 905.000 "), std::string::npos) << data;
    EXPECT_NE(data.find("\n3 701.000 "), std::string::npos) << data;
    if (std::filesystem::exists("/usr/bin/gnuplot")) {
        EXPECT_NE(read_file(dir.file("plot.svg")).find("</svg>"), std::string::npos);
    }
}

// A counted sweep's runs all show the virtual clock's 60 fps: its plot is
// of the estimated cycles a frame it counted.
TEST(GnuplotPlot, ACountedSweepPlotsItsCount)
{
    TempDir dir;
    sweep::write_plot(dir.path, round_trip(test_counted_sweep({2561700, 2561900})));
    std::string script = read_file(dir.file("plot.gp"));
    EXPECT_NE(script.find("set ylabel \"estimated cycles a frame\"\n"), std::string::npos) << script;
    EXPECT_NE(script.find("set title \"spritebench: estimated cycles a frame, "), std::string::npos) << script;
    std::string data = read_file(dir.file("plot.dat"));
    EXPECT_NE(data.find("\n1 2561800.000 "), std::string::npos) << data;
    EXPECT_EQ(data.find(" 60.000 "), std::string::npos) << data;
}

TEST(GnuplotPlot, NothingToPlotWritesNoScript)
{
    TempDir dir;
    sweep::PlotResult result = sweep::write_plot(dir.path, summary_of({}));
    EXPECT_FALSE(result.drawn);
    EXPECT_EQ(result.note, "nothing to plot");
    EXPECT_FALSE(std::filesystem::exists(dir.file("plot.gp")));
}

} // namespace
