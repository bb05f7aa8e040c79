// What the sweep's plots show: box statistics, fitted axes, series styles
// and the layout chosen for the matrix.
#include "sweep/render/plot_layout.h"

#include <cstdio>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "sweep/cli/options.h"
#include "tests/support/summary_support.h"

namespace {

// Checks the plot layout from single box statistics up to the whole main plot. The helpers build
// cells from a depth, a sprite count and run values, and written passes them through the summary
// format, so main_plot and the label functions get cells as a reader of the summary would. The
// expected numbers follow from the small inputs in each test.
sweep::CellOutcome cell(int depth, int sprites, std::vector<double> runs,
                        sweep::CellStatus status = sweep::CellStatus::ok)
{
    return test_outcome(test_cell(depth, sprites), runs, status);
}

// The cells as summary.json holds them.
std::vector<sweep::CellOutcome> written(std::vector<sweep::CellOutcome> cells)
{
    return round_trip(test_sweep(std::move(cells))).cells;
}

TEST(BoxStats, QuartilesWhiskersAndRunsBeyondThem)
{
    // Sorted, the runs are 10, 11, 11, 12, 12, 13, 100. The quartiles interpolate between
    // neighbours: position 1.5 gives 11 and position 4.5 gives 12.5. The IQR is 1.5, so the limits
    // are 11 - 2.25 = 8.75 and 12.5 + 2.25 = 14.75, which leaves only 100 outside.
    sweep::BoxStats box = sweep::box_stats({12, 10, 11, 13, 100, 12, 11});
    EXPECT_EQ(box.summary.count, 7);
    EXPECT_DOUBLE_EQ(box.summary.median, 12);
    EXPECT_DOUBLE_EQ(box.summary.lower_quartile, 11);
    EXPECT_DOUBLE_EQ(box.summary.upper_quartile, 12.5);
    // The whiskers stop at the furthest runs inside 1.5 IQR, not at the extremes.
    EXPECT_DOUBLE_EQ(box.whisker_low, 10);
    EXPECT_DOUBLE_EQ(box.whisker_high, 13);
    EXPECT_DOUBLE_EQ(box.summary.maximum, 100);
    EXPECT_EQ(box.beyond, std::vector<double>{100});

    // With an IQR of 0 both limits equal the value itself, so a run exactly on a limit must count
    // as inside.
    sweep::BoxStats alike = sweep::box_stats({5, 5, 5});
    EXPECT_DOUBLE_EQ(alike.whisker_low, 5);
    EXPECT_DOUBLE_EQ(alike.whisker_high, 5);
    EXPECT_TRUE(alike.beyond.empty());
    EXPECT_EQ(sweep::box_stats({}).summary.count, 0);
}

TEST(FitScale, LogarithmicAxisHugsTheDataInsteadOfWholeDecades)
{
    // The ends are free to fall between ticks: whole decades would stretch this axis from 100 to
    // 100000 and squeeze the data. The ticks step 1, 2, 5 and stay within the ends.
    sweep::Scale scale = sweep::fit_scale(458, 17627, true);
    EXPECT_TRUE(scale.log);
    EXPECT_GT(scale.low, 400);
    EXPECT_LT(scale.low, 458);
    EXPECT_GT(scale.high, 17627);
    EXPECT_LT(scale.high, 20000);
    EXPECT_EQ(scale.ticks, (std::vector<double>{500, 1000, 2000, 5000, 10000}));
    EXPECT_NEAR(scale.fraction(scale.low), 0.0, 1e-12);
    EXPECT_NEAR(scale.fraction(scale.high), 1.0, 1e-12);
}

TEST(FitScale, LinearAxisEndsAtTheTicksAroundTheData)
{
    // Passing true only permits a logarithmic axis. This range spans a ratio of about 1.025, so
    // the scale stays linear.
    sweep::Scale narrow = sweep::fit_scale(2160, 2214, true);
    EXPECT_FALSE(narrow.log);
    EXPECT_LE(narrow.low, 2160);
    EXPECT_GT(narrow.low, 2100);
    EXPECT_GE(narrow.high, 2214);
    EXPECT_LT(narrow.high, 2300);
    EXPECT_GE(narrow.ticks.size(), 3u);
    EXPECT_EQ(narrow.ticks.front(), narrow.low);

    // A single value has no width of its own, so the axis must open up on both sides of it or
    // fraction would have an empty range to divide by.
    sweep::Scale one = sweep::fit_scale(500, 500, true);
    EXPECT_LT(one.low, 500);
    EXPECT_GT(one.high, 500);
    // Two counted cells' virtual frame rates: apart in the sixth digit the
    // axis is written with, not one empty range.
    sweep::Scale close = sweep::fit_scale(59.999959542884426, 59.9999809714346, true);
    // Both data values print as 60 with six significant digits, so the ends must lie further apart
    // than the data for their written forms to differ.
    char low[32], high[32];
    std::snprintf(low, sizeof low, "%.6g", close.low);
    std::snprintf(high, sizeof high, "%.6g", close.high);
    EXPECT_STRNE(low, high);
    EXPECT_LT(close.low, 59.99995);
    EXPECT_GT(close.high, 59.99999);
    // Room added below small positive data must not take the axis under zero.
    EXPECT_GE(sweep::fit_scale(0.5, 3, false).low, 0.0);
}

TEST(SeriesStyle, NoTwoOfManySeriesLookAlike)
{
    // A colour or a marker may repeat, but not the pair of them.
    std::set<std::pair<std::string, int>> seen;
    for (size_t i = 0; i < 56; ++i) {
        sweep::SeriesStyle style = sweep::series_style(i);
        EXPECT_TRUE(seen.insert({style.colour, static_cast<int>(style.marker)}).second) << i;
    }
    // Converting one side to std::string makes this compare the text of the colours.
    EXPECT_NE(sweep::series_style(0).colour, std::string(sweep::series_style(1).colour));
    EXPECT_NE(sweep::series_style(0).marker, sweep::series_style(1).marker);
}

TEST(MainPlot, SeveralSpriteCountsGiveLinesOverTheCounts)
{
    sweep::MainPlot plot = sweep::main_plot(
        written({cell(8, 1000, {300, 310}), cell(8, 100, {900, 910}), cell(16, 100, {800}),
                 cell(16, 1000, {}, sweep::CellStatus::failed), cell(8, 0, {9000})}));
    EXPECT_TRUE(plot.over_counts);
    EXPECT_EQ(plot.counts, (std::vector<double>{100, 1000}));
    ASSERT_EQ(plot.series.size(), 2u);
    EXPECT_EQ(plot.series[0].title, "8 bpp, system");
    ASSERT_EQ(plot.series[0].points.size(), 2u);
    // Points are ordered by sprite count, not by input order: the 100-sprite cell was given
    // second, so its point comes first and refers back to index 1.
    EXPECT_EQ(plot.series[0].points[0].sprites, 100);
    EXPECT_EQ(plot.series[0].points[0].cell, 1u);
    // One entry for each input cell, with -1 for a cell that is not drawn: here the failed one and
    // the one with 0 sprites, although that one ran ok.
    EXPECT_EQ(plot.series_of_cell, (std::vector<int>{0, 0, 1, -1, -1}));
    EXPECT_EQ(plot.x.ticks, (std::vector<double>{100, 1000}));
}

// One sprite count: the series cannot pile up at one x position, each is a
// row of its own, titled by every axis that varies.
TEST(MainPlot, OneSpriteCountGivesARowPerConfiguration)
{
    // Differs from the first cell only in its flags, which forces the flags into the titles; the
    // 16 bpp rows could not be told apart without them.
    sweep::CellOutcome flagged = cell(16, 500, {700, 720});
    flagged.cell.flags = sweep::flag_hw;
    sweep::MainPlot plot = sweep::main_plot(written({cell(16, 500, {650, 660}), flagged, cell(32, 500, {600})}));
    EXPECT_FALSE(plot.over_counts);
    ASSERT_EQ(plot.series.size(), 3u);
    EXPECT_EQ(plot.series[0].title, "16 bpp, system, none");
    EXPECT_EQ(plot.series[1].title, "16 bpp, system, hw");
    for (const sweep::PlotSeries &series : plot.series)
        EXPECT_EQ(series.points.size(), 1u);
    EXPECT_FALSE(plot.value.log);
    // The axis has to cover single runs, not just medians: the flagged row's median is 710 but its
    // highest run is 720.
    EXPECT_LE(plot.value.low, 600);
    EXPECT_GE(plot.value.high, 720);
}

TEST(CellLabel, NamesTheWholeConfigurationOrWhatVaries)
{
    std::vector<sweep::CellOutcome> cells = written({cell(8, 100, {1}), cell(16, 100, {1})});
    std::vector<bool> varying = sweep::varying_axes(sweep::cells_of(cells));
    EXPECT_TRUE(varying[sweep::axis(sweep::AxisId::depth).index]);
    EXPECT_FALSE(varying[sweep::axis(sweep::AxisId::sprites).index]);
    EXPECT_EQ(sweep::cell_label(cells[0].cell), "system, dummy, 640x480, 8 bpp, flags none, 100 sprites");
    EXPECT_EQ(sweep::cell_label(cells[1].cell, varying), "16 bpp");
    // The complement of the short label: the two together name the whole configuration, so a page
    // can state the shared part once.
    EXPECT_EQ(sweep::constant_axes_text(cells[1].cell, varying),
              "system, dummy, 640x480, flags none, 100 sprites");
    // With no varying axis the short label would be empty, so the full one is used instead.
    EXPECT_EQ(sweep::cell_label(cells[0].cell, std::vector<bool>(sweep::axes().size(), false)),
              sweep::cell_label(cells[0].cell));
}

} // namespace
