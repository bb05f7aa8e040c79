// The sweep's report page and the comparison page as HTML: one row per
// cell, every plot, text from runs escaped, nothing fetched from elsewhere.
#include "sweep/compare/html_compare.h"
#include "sweep/outputs/html_report.h"

#include <regex>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sweep/history/history_page.h"
#include "sweep/model/counted_cell.h"
#include "sweep/render/plot_layout.h"
#include "sweep/render/svg_plot.h"
#include "sweep/model/measures.h"
#include "tests/support/summary_support.h"

namespace {

// Counts occurrences that don't overlap, since each search resumes just past the previous match.
// `part` must not be empty: the position would then never advance and the loop would not end.
size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Circle {
    double x, y, r;
};

// Reads the circles back out of the SVG text, in document order. It matches the markup literally,
// so a circle is found only when cx, cy and r come first and in that order.
std::vector<Circle> circles_of(const std::string &svg)
{
    // Static, so the pattern is compiled once and reused across calls. A centre may be negative, a
    // radius may not.
    static const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="([0-9.]+)")re");
    std::vector<Circle> circles;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it)
        circles.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return circles;
}

// The part of the page from the element with this id to the end of its table.
std::string table_of(const std::string &page, const std::string &id)
{
    // The closing quote is part of the search, so asking for "frame-times" does not stop at
    // "frame-times-table".
    size_t start = page.find("id=\"" + id + "\"");
    // An unknown id gives an empty string, in which count_of finds no rows.
    if (start == std::string::npos)
        return "";
    // If no closing tag follows, the length is larger than what remains and substr stops at the
    // end of the page.
    return page.substr(start, page.find("</table>", start) - start);
}

// Covers the separate ways text can break out of markup: a whole element, an attribute with a
// quoted handler, an entity that is already escaped, and both kinds of bare quote.
const char *const hostile = "<script>document.documentElement.setAttribute('data-injected','1')</script>"
                            "<img src=x onerror=\"alert(1)\">&amp;\"'";

// A sweep whose failed cell, runtime and command line carry `text`, as
// summary.json holds it.
sweep::SweepSummary summary_with_failure(const std::string &text = hostile)
{
    // The runtime name carries the text behind an "rt" prefix. The empty list leaves this cell
    // without any runs, so it gets a table row but no plot.
    sweep::CellOutcome failed = test_outcome(test_cell(24, 100, "rt" + text), {}, sweep::CellStatus::failed);
    failed.planned_runs = 3;
    failed.failure = sweep::RunFailure{"exit status 2", 2, 0, false, text};
    // The first cell's runs lie close together. In the second, 100 is far below the other four,
    // which span 399 to 402, so that cell supplies the run beyond the fences.
    sweep::SweepSummary summary = test_sweep({test_outcome(test_cell(8, 100), {500, 510, 505}),
                                              test_outcome(test_cell(16, 100), {400, 401, 399, 402, 100}),
                                              failed});
    summary.context.command_line = {"spritebench-sweep", "-o", text};
    summary.context.runtimes = {{"system", "", text, "1.2.15"}};
    return round_trip(summary);
}

TEST(ReportPage, OneTableRowPerCellAndAPlotPerCellWithRuns)
{
    std::string page = sweep::report_page(summary_with_failure());
    // rfind with position 0 can match only at the very start, so this is a prefix check: nothing
    // may come before the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The failed cell is counted too: two cells with runs and one without make three rows.
    EXPECT_EQ(count_of(table_of(page, "cells-table"), "<tr data-cell="), 3u);
    // The main plot and the two cells that have runs.
    EXPECT_EQ(count_of(page, "<svg class=\"plot\""), 3u);
    // Each plot carries its own title element and the page head has one more, so three plots go
    // with four titles.
    EXPECT_EQ(count_of(page, "<svg class=\"plot\""), count_of(page, "<title>") - 1);
    EXPECT_NE(page.find("id=\"failures\""), std::string::npos);
    EXPECT_NE(page.find("exit status 2"), std::string::npos);
    EXPECT_NE(page.find("2026-01-01T00:00:00.000Z"), std::string::npos);
    // The run beyond the fences is counted and drawn red.
    EXPECT_NE(page.find("#C00000"), std::string::npos);
    // No cell in this summary has frame times, so their section must be left out altogether, not
    // shown empty.
    EXPECT_EQ(page.find("id=\"frame-times\""), std::string::npos);
}

TEST(ReportPage, TextFromRunsIsEscapedEverywhere)
{
    std::string page = sweep::report_page(summary_with_failure());
    // Holds for the whole page, so the report may not contain a script or an image of its own
    // either.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // The word onerror= may remain as visible text. What must not survive is the raw quote after
    // it, which escaping turns into &quot;.
    EXPECT_EQ(page.find("onerror=\""), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;document.documentElement"), std::string::npos);
    // The tail of the hostile text, traced: &amp; becomes &amp;amp;, the double quote &quot; and
    // the single quote &#39;. An entity in the input is escaped again, so the reader sees exactly
    // what the run printed.
    EXPECT_NE(page.find("&amp;amp;&quot;&#39;"), std::string::npos);
}

TEST(ReportPage, NothingIsFetchedFromElsewhere)
{
    // Plain words are needed here: the hostile text contains src=, which escaping leaves
    // unchanged, so it would be found as harmless text. The second summary has no cells and covers
    // the empty page.
    for (const sweep::SweepSummary &summary : {summary_with_failure("plain words"), round_trip(test_sweep({}))}) {
        std::string page = sweep::report_page(summary);
        // Attributes, style rules and elements that can make a browser load something, looked for
        // as plain substrings anywhere in the page.
        for (const char *reference : {"src=", "href=", "url(", "@import", "<link", "<script", "<iframe"})
            EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
}

TEST(ReportPage, FrameTimesGetTheirTablesAndPlotsWhenRecorded)
{
    sweep::SweepSummary summary = summary_with_failure();
    // A reference, so the assignments below change the summary itself. Only this one of the three
    // cells gets frame times.
    sweep::CellOutcome &timed = summary.cells[0];
    timed.has_frame_times = true;
    // 7.25 and 130.5 occur nowhere else in the test's input, so finding them in the page shows
    // that these figures were printed.
    timed.frame_times = {4000, 1.9, 2.2, 3.5, 7.25, 11.5, 280.0, 130.5, 4};
    timed.trace_run = 1;
    timed.frame_time_trace = {1.9, 2.0, 11.5, 1.8};
    // Pairs of a percentage and a frame time. The entry at 99 is the one looked for below as
    // "99%".
    timed.frame_time_curve = {{0, 1.2}, {50, 1.9}, {99, 3.5}, {100, 11.5}};
    // The summary is stored and read back a second time, so the frame times must survive that as
    // well as be drawn.
    std::string page = sweep::report_page(round_trip(summary));
    ASSERT_NE(page.find("id=\"frame-times\""), std::string::npos);
    // Cells without frame times get no row here, unlike in the main table, which lists all three.
    EXPECT_EQ(count_of(table_of(page, "frame-times-table"), "<tr data-cell="), 1u);
    std::string curve = table_of(page, "frame-time-curve-table");
    EXPECT_EQ(count_of(curve, "<tr data-cell="), 1u);
    EXPECT_NE(curve.find("99%"), std::string::npos);
    EXPECT_NE(page.find("7.25"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"num\">130.5</td>"), std::string::npos);
    // Main, two distributions, the curve and the trace.
    EXPECT_EQ(count_of(page, "<svg class=\"plot\""), 5u);
}

TEST(ReportPage, ASummaryWithoutCellsStillMakesAPage)
{
    std::string page = sweep::report_page(round_trip(test_sweep({})));
    // The message takes the place of the main plot, while the table and the end of the page are
    // still written.
    EXPECT_NE(page.find("No cell has a run to plot."), std::string::npos);
    EXPECT_EQ(count_of(table_of(page, "cells-table"), "<tr data-cell="), 0u);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

// A comparison whose missing cell, warning and file path carry `text`.
sweep::Comparison comparison(const std::string &text = hostile)
{
    sweep::Comparison comparison;
    // A band of 2% around a ratio of 1 runs from 0.98 to 1.02.
    comparison.noise_percent = 2.0;
    comparison.files = {{"old", "a/summary.json"}, {"new", text}};
    comparison.warnings = {"runtimes differ: " + text};
    // After the name come the ratio and the two ends of its interval. The verdicts are given, not
    // computed, but agree with the figures: 0.99 to 1.01 lies inside the noise band, while 0.9 to
    // 1.2 reaches past it on both sides. Each verdict appears once and one cell is missing, so
    // every count in the page's tally is 1.
    comparison.cells = {compared_cell("system 8bpp 100", 1.25, 1.2, 1.3, 0.002, sweep::Verdict::faster, 1000.0),
                        compared_cell("system 8bpp 1000", 0.8, 0.7, 0.9, 0.002, sweep::Verdict::slower, 1000.0),
                        compared_cell("system 32bpp 100", 1.001, 0.99, 1.01, 0.002, sweep::Verdict::same, 1000.0),
                        compared_cell("system 32bpp 1000", 1.05, 0.9, 1.2, 0.002, sweep::Verdict::inconclusive,
                                      1000.0),
                        uncompared_cell("system 16bpp " + text, sweep::CellState::missing, "only in " + text)};
    return comparison;
}

TEST(ComparisonPage, EveryCellInTheTableAndEachComparedOneInTheForestPlot)
{
    std::string page = sweep::comparison_page(comparison());
    // Five rows but four labels in the plot: the missing cell has no ratio to draw, yet must still
    // be listed.
    EXPECT_EQ(count_of(table_of(page, "comparison-table"), "<tr data-state="), 5u);
    EXPECT_EQ(count_of(page, "<svg class=\"plot\""), 1u);
    EXPECT_EQ(count_of(page, "class=\"verdict-label\""), 4u);
    // The word has to appear both as the cell's class and as its text, so the verdict can be read
    // without its colour.
    for (const char *word : {"faster", "slower", "same", "inconclusive", "missing"})
        EXPECT_NE(page.find(std::string("<td class=\"verdict-") + word + "\">" + word + "</td>"), std::string::npos)
            << word;
    // The ratio is shown as a signed change: 1.25 gives +25.0% and, further down, 0.8 gives
    // -20.0%.
    EXPECT_NE(page.find("faster +25.0%"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"num\">1.200 – 1.300</td>"), std::string::npos);
    EXPECT_NE(page.find("slower -20.0%"), std::string::npos);
    EXPECT_NE(page.find("class=\"noise-band\""), std::string::npos);
    EXPECT_NE(page.find("1 faster, 1 slower, 1 same, 1 inconclusive, 1 missing"), std::string::npos);
    EXPECT_NE(page.find("id=\"warnings\""), std::string::npos);
}

TEST(ComparisonPage, TextIsEscapedAndNothingIsFetched)
{
    // The check for references needs plain words, because the src= in the hostile text stays in
    // the page after escaping. The escaping checks then use a second page.
    std::string plain = sweep::comparison_page(comparison("plain words"));
    for (const char *reference : {"src=", "href=", "url(", "@import", "<link", "<script", "<iframe"})
        EXPECT_EQ(plain.find(reference), std::string::npos) << reference;
    std::string page = sweep::comparison_page(comparison());
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // The text enters by separate routes, as a warning here and as a missing cell's note on the
    // next line, and each must be escaped.
    EXPECT_NE(page.find("runtimes differ: &lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("only in &lt;script&gt;"), std::string::npos);
}

TEST(ComparisonPage, NoComparableCellSaysSo)
{
    // A default comparison has neither cells nor warnings, so the message must appear and the
    // warnings section must not.
    std::string page = sweep::comparison_page(sweep::Comparison{});
    EXPECT_NE(page.find("No cell could be compared."), std::string::npos);
    EXPECT_EQ(page.find("id=\"warnings\""), std::string::npos);
}

// Within one summary there is no baseline file and no drift between sweeps.
TEST(ComparisonPage, PairedWithinOneSummaryNamesItsFileAndNoDrift)
{
    sweep::Comparison paired = comparison();
    paired.paired = true;
    paired.within_one_sweep = true;
    paired.by = "benchmark";
    paired.drift_percent = 0.0;
    // Replaces the two files set by the helper. With a single file, its row is labelled "summary",
    // as there is no baseline to name.
    paired.files = {{"ab", "ab/summary.json"}};
    std::string page = sweep::comparison_page(paired);
    EXPECT_NE(page.find("<td>summary</td><td>ab</td>"), std::string::npos);
    EXPECT_EQ(page.find("<td>baseline</td>"), std::string::npos);
    EXPECT_EQ(page.find("Drift between sweeps"), std::string::npos);
    EXPECT_NE(page.find("paired by round within one sweep"), std::string::npos);

    // The opposite case: two separate sweeps with a drift of 3.0, which the page must state
    // together with its effect on the intervals.
    sweep::Comparison separate = comparison();
    separate.drift_percent = 3.0;
    EXPECT_NE(sweep::comparison_page(separate).find("±3.0%, added to each interval"), std::string::npos);
}

} // namespace

// A cell's small plot draws every run once: a run beyond the whiskers is
// its dot in the outlier's colour, not also a ring.
// A counted comparison states the band the code judges by, titles its plot
// by the counted measure, and does not call counts paired by round.
TEST(ComparisonPage, CountedComparisonNamesItsMeasureAndBand)
{
    sweep::Comparison counted = comparison("plain");
    counted.counted = true;
    counted.paired = true;
    counted.within_one_sweep = true;
    counted.by = "runtime";
    counted.drift_percent = 0.0;
    counted.measure = "estimated_cycles";
    // Taken from the function that supplies the band, so the expected text follows when the band
    // changes.
    counted.noise_percent = sweep::counted_noise_band("estimated_cycles");
    std::string page = sweep::comparison_page(counted);
    // "{}" prints the shortest form of the number, so a band of 0.5 would read ±0.5%, without
    // padded decimals.
    std::string band = "\u00b1" + fmt::format("{}", counted.noise_percent) + "%";
    EXPECT_NE(page.find("within " + band + " count as the same"), std::string::npos);
    EXPECT_NE(page.find("<dt>Noise band</dt><dd>" + band + "</dd>"), std::string::npos);
    // Here the baseline is divided by the candidate, the reverse of the timed page checked at the
    // end. Either way a ratio above 1 favours the candidate: fewer cycles, or more frames.
    EXPECT_NE(page.find("Baseline / candidate estimated_cycles a frame"), std::string::npos);
    EXPECT_NE(page.find("baseline / candidate estimated_cycles</text>"), std::string::npos);
    // Words that fit only timed runs. The comparison is marked as paired within one sweep, which
    // makes a timed page say "paired by round", so being counted must take precedence.
    for (const char *timed : {"paired by round", "frame rate", "confidence interval"})
        EXPECT_EQ(page.find(timed), std::string::npos) << timed;
    // A timed comparison keeps its words.
    std::string timed = sweep::comparison_page(comparison("plain"));
    EXPECT_NE(timed.find("Candidate / baseline frame rate"), std::string::npos);
}

// A counted sweep's report leads with its count: in the lede, and with its
// counted work before the virtual clock's frame rates.
TEST(ReportPage, CountedSweepLeadsWithItsCount)
{
    std::string page = sweep::report_page(round_trip(test_counted_sweep({2561700, 2561700})));
    EXPECT_NE(page.find("counted: 2561700 estimated cycles a frame"), std::string::npos);
    size_t counted = page.find("<section id=\"counted\">");
    size_t rate = page.find("<section id=\"frame-rate\">");
    // Both positions must be known before they are compared: npos is the largest size_t, so a
    // missing frame rate section would otherwise pass as coming later.
    ASSERT_NE(counted, std::string::npos);
    ASSERT_NE(rate, std::string::npos);
    EXPECT_LT(counted, rate);
    EXPECT_NE(page.find("<h2>Virtual frame rate (not measured)</h2>"), std::string::npos);
    EXPECT_EQ(page.find("Median fps"), std::string::npos);
    // A timed sweep's report keeps its order.
    std::string timed = sweep::report_page(round_trip(test_sweep({test_outcome(test_cell(8, 100), {500, 510})})));
    EXPECT_NE(timed.find("<h2>Frame rate</h2>"), std::string::npos);
}

// The main plot and each cell's runs are of the counts, the virtual
// clock's rates only said to be kept.
TEST(ReportPage, CountedSweepPlotsItsCount)
{
    // The two counts differ, so the list of runs checked below shows that each is printed, in
    // order.
    std::string page = sweep::report_page(round_trip(test_counted_sweep({2561700, 2561900})));
    size_t plot = page.find("<section id=\"counted-plot\">");
    ASSERT_NE(plot, std::string::npos) << page;
    size_t end = page.find("</section>", plot);
    // Cut down to the plot's section, so that the absence of "frames per second" is required of
    // the plot and not of the rest of the page.
    std::string section = page.substr(plot, end - plot);
    EXPECT_NE(section.find("<h2>Estimated cycles a frame</h2>"), std::string::npos);
    EXPECT_NE(section.find(">estimated cycles a frame</text>"), std::string::npos) << section;
    EXPECT_EQ(section.find("frames per second"), std::string::npos);
    EXPECT_NE(page.find("Runs (estimated cycles a frame): 2561700, 2561900"), std::string::npos);
    EXPECT_EQ(page.find("Runs (fps)"), std::string::npos);
    size_t rate = page.find("<section id=\"frame-rate\">");
    ASSERT_NE(rate, std::string::npos);
    // The search starts at the frame rate section, so the sentence counts only if it stands there
    // or later.
    EXPECT_NE(page.find("each cell's virtual_fps", rate), std::string::npos);
}

TEST(ReportPage, EachRunIsOneMarkInItsCellsPlot)
{
    const std::vector<double> runs = {500, 501, 502, 503, 504, 505, 506, 507, 900};
    // Runs and flags correspond by index, so they must have equal length. Only the last run, 900,
    // is flagged.
    std::vector<bool> flagged(runs.size(), false);
    flagged.back() = true;
    // Makes sure the data fits the case: box_stats must itself put 900, and nothing else, beyond
    // the whiskers.
    ASSERT_EQ(sweep::box_stats(runs).beyond, std::vector<double>{900});
    std::string svg = sweep::distribution_svg(runs, flagged, sweep::series_style(0), "one cell");
    // Nine runs must give nine circles. A ring drawn over the outlier's dot would make ten.
    EXPECT_EQ(circles_of(svg).size(), runs.size()) << svg;
}

// The first and last points of a trend, 2 or 16 entries, stand clear of the
// plot's frame, with room for the level line's ends.
TEST(HistoryPage, TrendPointsStandClearOfThePlotFrame)
{
    for (size_t count : {2u, 16u}) {
        SCOPED_TRACE(std::to_string(count) + " entries");
        sweep::HistoryView view;
        sweep::AnalysedSeries analysed;
        analysed.series.cell = "system dummy 640x480 8bpp none 100";
        analysed.series.measure = "fps";
        for (size_t i = 0; i < count; ++i) {
            view.entries.push_back(sweep::StoredEntry{});
            // The first value is the index of the entry added just above, so points and entries
            // must grow together. Values run from 5000 up to 5015 for 16 entries, inside the
            // interval of 4990 to 5020.
            analysed.series.points.push_back({i, 5000.0 + static_cast<double>(i), 4990.0, 5020.0, 9});
        }
        // One segment covers the entire series at a level of 5000, so there is a single level line
        // from the first entry to the last.
        analysed.detection.segments = {{0, count, 5000.0}};
        std::string svg = sweep::trend_svg(view, analysed, "trend");
        std::smatch frame;
        // Must stop the test on failure: without a match the groups are empty and std::stod would
        // throw.
        ASSERT_TRUE(std::regex_search(
            svg, frame,
            std::regex(R"re(<rect x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)" height="[0-9.]+" class="frame")re")))
            << svg;
        double left = std::stod(frame[1]), right = left + std::stod(frame[2]);
        std::vector<Circle> points = circles_of(svg);
        // Without this check, a plot with no circles would pass, because the loop below would have
        // nothing to test.
        ASSERT_EQ(points.size(), count);
        for (const Circle &point : points) {
            // Measured from the dot's edge, not its centre: with the frame at 50 and a radius of
            // 4, x must be greater than 57.
            EXPECT_GT(point.x - point.r, left + 3) << svg;
            EXPECT_LT(point.x + point.r, right - 3) << svg;
        }
    }
}
