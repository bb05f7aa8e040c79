// The sweep's report page, section by section.
#include "sweep/outputs/html_report.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "sweep/counted/cost_model.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/measures.h"
#include "sweep/outputs/html_profile.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/render/html_page.h"
#include "sweep/render/html_text.h"
#include "sweep/render/plot_layout.h"
#include "sweep/render/svg_plot.h"

namespace sweep {

namespace {

// A cell's value of a measure as the page shows it, by its unit.
std::string measure_cell_text(const Measure &measure, double value)
{
    // NaN and infinity are caught before any formatting and give the same dash that measure_table
    // puts where a cell has no value at all.
    if (!std::isfinite(value))
        return "–";
    std::string unit = measure.unit;
    // Units are tested in order and the first match wins, so a measure's table_decimals counts
    // just for units that are neither the frame rate's nor ms. A measure of another group that
    // shares the frame rate's unit is written as a rate too.
    if (unit == frame_rate_measure().unit)
        return format_rate(value);
    if (unit == "ms")
        return format_significant(value, 3);
    return format_fixed(value, measure.table_decimals);
}

// Cells are indexed from 0 in the code and numbered from 1 on the page, so index 0 is cell 1. The
// number comes from the position in the full list, so a cell keeps it in tables and cards that
// skip other cells, and data-cell carries the same number.
std::string cell_number(size_t index)
{
    return std::to_string(index + 1);
}

// Joins the rates with ", ". The separator depends on whether out already holds text, so the first
// run gets none and an empty list gives "".
std::string runs_text(const std::vector<double> &runs)
{
    std::string out;
    for (double run : runs)
        out += (out.empty() ? "" : ", ") + format_rate(run);
    return out;
}

// "Estimated cycles a frame": the text with its first letter a capital.
std::string heading_text(std::string text)
{
    // The parameter is a copy, so the caller's string stays as it was. Just the ASCII letters a to
    // z are shifted, for example 'e' (101) - 'a' (97) + 'A' (65) = 69, which is 'E'. Empty text,
    // or text that starts with a digit or a capital, comes back unchanged.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string list_text(const std::vector<std::string> &words)
{
    std::string out;
    for (const std::string &word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// ---------------------------------------------------------------------------
// How the sweep was run
// ---------------------------------------------------------------------------

std::string context_section(const SweepSummary &summary)
{
    const SweepContext &context = summary.context;
    std::string out = "<section id=\"context\">\n<h2>How it was run</h2>\n";
    // An empty value stands for a fact this sweep does not have. The run length's label and value
    // switch on the same test, frames > 0, and must keep doing so, or a number of frames would
    // stand under "Seconds per run".
    out += facts_list({
        {"Command line", list_text(context.command_line)},
        {"Started", context.started},
        {"Finished", context.finished},
        {"Runs per cell", std::to_string(context.runs)},
        {"Warm-up runs", std::to_string(context.warmups)},
        {context.frames > 0 ? "Frames per run" : "Seconds per run",
         context.frames > 0 ? run_length_text(context, "") : number_text(context.run_seconds)},
        {"Seed", std::to_string(context.seed)},
        {"Run environment (--env)", context.environment.empty() ? "" : environment_text(context)},
        // Several benchmarks and images are listed in tables of their own below.
        {"Benchmark", summary.benchmarks.size() > 1 ? "" : context.benchmark},
        {"Sprite image", summary.images.size() > 1 ? "" : context.image},
        {"spritebench-sweep", summary.version},
    });
    out += "<h3>Machine</h3>\n";
    const MachineFacts &machine = context.machine;
    out += facts_list({
        {"Host", machine.hostname},
        {"CPU", machine.cpu_model},
        {"Cores", machine.cores > 0 ? cores_text(machine) : ""},
        {"System", machine.os},
        {"Kernel", machine.kernel},
        {"Architecture", machine.machine},
    });

    if (!context.runtimes.empty()) {
        // The third member holds the numeric flags, left empty here because no column is marked as
        // numeric. Rows are added as finished HTML, one whole tr element each.
        HtmlTable table{"runtimes", {"Runtime", "SDL version", "Library"}, {}, {}};
        for (const RuntimeFacts &runtime : context.runtimes)
            table.rows.push_back("<tr>" + td(runtime.name) + td(runtime.version) + td(runtime.library) + "</tr>");
        out += "<h3>Runtimes</h3>\n" + table_html(table);
    }
    // Benchmarks and images share this table because both lists are of type Benchmark. The hash
    // cell is written by hand to get its code element, so it does its own escaping.
    auto files_table = [](const char *id, const char *what, const std::vector<Benchmark> &files) {
        HtmlTable table{id, {what, "Path", "SHA-256"}, {}, {}};
        for (const Benchmark &file : files)
            table.rows.push_back("<tr>" + td(file.name) + td(file.path) + "<td><code>" + html_escape(file.sha256) +
                                 "</code></td></tr>");
        return table_html(table);
    };
    // A single benchmark still gets its table, which is where its path and hash are shown. A
    // single image is named just in the facts list above, so its table needs more than one.
    if (!summary.benchmarks.empty())
        out += "<h3>Benchmarks</h3>\n" + files_table("benchmarks", "Benchmark", summary.benchmarks);
    if (summary.images.size() > 1)
        out += "<h3>Sprite images</h3>\n" + files_table("images", "Image", summary.images);
    return out + "</section>\n";
}

// ---------------------------------------------------------------------------
// The main plot and the table of cells
// ---------------------------------------------------------------------------

/*
 * The main plot: of the frame rates, or in a counted sweep of the estimated
 * cycles a frame, the measure it counted, in a section of its own after the
 * counted work; a counted sweep's frame rates are its virtual clock's, and
 * their section says so and where they are kept.
 */
std::string plot_section(const MainPlot &plot, const SweepSummary &summary)
{
    // This flag picks the section's id, heading, title and caption. The id frame-rate occurs once
    // either way: on this first section in a timed sweep, on the closing note in a counted one.
    bool counted = summary.context.counted.has_value();
    std::string out = counted ? "<section id=\"counted-plot\">\n<h2>" +
                                    heading_text(std::string(lead_measure(true).words)) + "</h2>\n"
                              : std::string("<section id=\"frame-rate\">\n<h2>Frame rate</h2>\n");
    // Both branches close the section they were given, so the virtual frame rate section further
    // down starts outside it even when there was nothing to plot.
    if (plot.series.empty())
        out += "<p>No cell has a run to plot.</p>\n</section>\n";
    else {
        std::string title = counted ? heading_text(std::string(lead_measure(true).words)) : "Frames per second";
        // With no runs recorded the title stays bare, rather than saying "0 runs".
        if (summary.context.runs > 0)
            title += fmt::format(" ({} runs of {} per cell)", summary.context.runs,
                                 run_length_text(summary.context, number_text(summary.context.run_seconds)));
        std::string legend = "<ul class=\"legend\">";
        // The caption is passed on as HTML, so each series title is escaped while it is joined in.
        // over_counts sets the form of the swatch here and also picks the caption's sentence on
        // how the series are laid out.
        for (const PlotSeries &series : plot.series)
            legend += "<li>" + legend_swatch(series.style, plot.over_counts) + html_escape(series.title) + "</li>";
        legend += "</ul>";
        std::string caption =
            legend +
            "Markers are medians, boxes span the quartiles, whiskers reach the furthest run "
            "within 1.5 interquartile ranges of them, and hollow points are the runs beyond. " +
            std::string(plot.over_counts ? "Series sit side by side at each sprite count."
                                         : "The sweep has one sprite count, so each series is a row.") +
            (plot.value.log ? counted ? " The axis is logarithmic." : " The frame-rate axis is logarithmic."
                            : "") +
            (counted ? " Each run's " + std::string(lead_measure(true).words) +
                           ", counted under callgrind; less is cheaper."
                     : std::string());
        out += plot_figure(main_plot_svg(plot, title), caption) + "</section>\n";
    }
    // The flag is has_value() of the same optional, so the arrow below is reached just when there
    // is a value. The sentence with the clock's rate is left out when virtual_fps is not positive,
    // and the rest of the note still stands.
    if (counted)
        out += "<section id=\"frame-rate\">\n<h2>Virtual frame rate (not measured)</h2>\n<p>" +
               (summary.context.counted->virtual_fps > 0
                    ? fmt::format("Counted runs' frame rates are their virtual clock's, {} frames a second, not "
                                  "the machine's. ",
                                  summary.context.counted->virtual_fps)
                    : std::string()) +
               "summary.json keeps them as each cell's virtual_fps; the table of cells gives their medians.</p>"
               "\n</section>\n";
    return out;
}

// The reason is shown for failed cells alone: a reason "timeout" gives "failed: timeout". A cell
// of another status shows the bare status name even if it holds a failure, which failures_section
// then lists. The status name also ends the CSS class, so it must be a word that fits there.
std::string status_cell(const CellOutcome &cell)
{
    std::string status = status_name(cell.status);
    std::string reason = cell.failure ? cell.failure->reason : "";
    std::string text = cell.status == CellStatus::failed && !reason.empty() ? "failed: " + reason : status;
    if (cell.status != CellStatus::ok)
        return "<td class=\"wrap status-" + status + "\">" + html_escape(text) + "</td>";
    return td(text);
}

// The configuration columns are the axes that vary; the others are said
// once above the table.
std::string cells_section(const std::vector<CellOutcome> &cells, const MainPlot &plot, bool counted)
{
    std::vector<bool> varying = varying_axes(cells_of(cells));
    // With one cell or none nothing can vary, which would leave the table without configuration
    // columns. Marking every axis as varying turns them into columns, and the same vector later
    // goes to constant_axes_text for the sentence above the table.
    if (cells.size() <= 1)
        varying.assign(axes().size(), true);
    HtmlTable table;
    table.id = "cells-table";
    // Adds a header and its numeric flag together, so the two vectors stay equal in length. Add
    // columns through it rather than to either vector alone.
    auto column = [&](const std::string &name, bool numeric) {
        table.header.push_back(name);
        table.numeric.push_back(numeric);
    };
    column("Cell", true);
    std::vector<const Axis *> shown;
    for (const Axis &row : axes()) {
        // A one-cell sweep names its benchmark and image only where it has them.
        bool named = !row.named_when_several || cells.empty() || !row.text(cells.front().cell).empty();
        // The flag is looked up by the axis's own index, not by its place in the loop. shown keeps
        // pointers into axes(), so that list must outlive this function; the rows below walk
        // shown, which keeps their cells in header order.
        if (varying[row.index] && named) {
            shown.push_back(&row);
            column(row.header, row.numeric);
        }
    }
    column("Status", false);
    column("Runs", true);
    // These seven names and "Outliers" make the eight columns that follow "Runs". A cell without
    // runs fills them with eight dashes below, so a column added or removed here needs the same
    // change there and in the branch with values.
    for (const char *name :
         {counted ? "Median virtual fps" : "Median fps", "Q1", "Q3", "Whiskers", "Min", "Max", "MAD %"})
        column(name, true);
    column("Outliers", true);

    for (size_t i = 0; i < cells.size(); ++i) {
        const CellOutcome &cell = cells[i];
        // Inside this loop the name hides the number_text function that other sections call.
        std::string number_text = cell_number(i);
        std::string row = "<tr data-cell=\"" + html_escape(number_text) + "\">";
        std::string swatch;
        // series_of_cell gives a cell's index into plot.series, with a negative number for none.
        // It may be shorter than the list of cells, so its size is tested first; a cell without a
        // series gets its number and no swatch.
        if (i < plot.series_of_cell.size() && plot.series_of_cell[i] >= 0)
            swatch = legend_swatch(plot.series[static_cast<size_t>(plot.series_of_cell[i])].style, false);
        row += "<td class=\"num\">" + swatch + html_escape(number_text) + "</td>";
        for (const Axis *axis_row : shown)
            row += td(axis_row->text(cell.cell), axis_row->numeric);
        row += status_cell(cell);
        // Shows, for example, "3 of 5" when three of five planned runs gave a frame rate, and
        // plain "3" when no planned number is known.
        row += td(std::to_string(frame_rates(cell).size()) +
                      (cell.planned_runs > 0 ? " of " + std::to_string(cell.planned_runs) : ""),
                  true);
        if (frame_rates(cell).empty()) {
            for (int blank = 0; blank < 8; ++blank)
                row += td("–", true);
        } else {
            // Whiskers and the outlier count follow different rules, as the note under the table
            // tells the reader. With quartiles 100 and 110, whiskers may reach 85 to 125, but a
            // run is an outlier only below 70 or above 140, so a run of 130 lies past the whisker
            // without being counted.
            BoxStats box = box_stats(frame_rates(cell));
            row += td(format_rate(box.summary.median), true) + td(format_rate(box.summary.lower_quartile), true) +
                   td(format_rate(box.summary.upper_quartile), true) +
                   td(format_rate(box.whisker_low) + " – " + format_rate(box.whisker_high), true) +
                   td(format_rate(box.summary.minimum), true) + td(format_rate(box.summary.maximum), true);
            row += td(format_fixed(mad_percent(cell.summary), 2), true) +
                   td(std::to_string(outlier_count(cell.summary)), true);
        }
        table.rows.push_back(row + "</tr>");
    }
    // The first cell can speak for them all, because the axes put in this sentence are the ones on
    // which the cells do not differ.
    std::string shared = cells.empty() ? "" : constant_axes_text(cells[0].cell, varying);
    return "<section id=\"cells\">\n<h2>Cells</h2>\n" +
           (shared.empty() ? "" : "<p>Every cell: " + html_escape(shared) + ".</p>\n") + table_html(table) +
           "<p>Quartiles are of the cell's runs; whiskers are the furthest runs within 1.5 interquartile ranges "
           "of "
           "the quartiles; outliers are the runs more than three interquartile ranges beyond them (red in the "
           "plots below). MAD is the median absolute deviation, as a percentage of the median.</p>\n</section>\n";
}

// ---------------------------------------------------------------------------
// Each cell's runs, and the cells that failed
// ---------------------------------------------------------------------------

// Each cell's runs of the plot's measure: frame rates, or counts.
std::string distributions_section(const std::vector<CellOutcome> &cells, const MainPlot &plot, bool counted)
{
    std::vector<bool> varying = varying_axes(cells_of(cells));
    std::string cards;
    for (size_t i = 0; i < cells.size(); ++i) {
        // The lead measure decides which numbers are drawn: counts in a counted sweep, frame rates
        // otherwise. Cells without any get no card, and when no cell has one the whole section is
        // left out.
        const std::vector<double> &runs = runs_of(cells[i], lead_measure(counted));
        if (runs.empty())
            continue;
        // A counted cell's summary is of its virtual rates; its runs beyond are the counts'.
        std::vector<bool> outliers = counted ? summarize_runs(runs).outliers : cells[i].summary.outliers;
        // Uses the cell's style from the main plot, so one cell looks alike in both places. A cell
        // that has runs but no series there falls back to the first style.
        SeriesStyle style = i < plot.series_of_cell.size() && plot.series_of_cell[i] >= 0
                                ? plot.series[static_cast<size_t>(plot.series_of_cell[i])].style
                                : series_style(0);
        std::string title = "Cell " + cell_number(i) + ": " + cell_label(cells[i].cell, varying);
        // Frame rates are listed by runs_text. Counts are written without decimals by the loop
        // below, which is handed an empty list in a timed sweep and then adds nothing.
        std::string values = counted ? std::string() : runs_text(runs);
        for (double run : counted ? runs : std::vector<double>())
            values += (values.empty() ? "" : ", ") + fmt::format("{:.0f}", run);
        // The drawing's title names just the axes that vary, to stay short, while the caption
        // gives the cell's full label.
        cards += plot_figure(distribution_svg(runs, outliers, style, title, plot.value_label),
                             html_escape(cell_label(cells[i].cell)) + ". Runs (" + lead_measure(counted).words +
                                 "): " + html_escape(values));
    }
    if (cards.empty())
        return "";
    return "<section id=\"distributions\">\n<h2>Runs of each cell</h2>\n<div class=\"cards\">\n" + cards +
           "</div>\n</section>\n";
}

// Lists a cell when it is marked failed or when it holds a failure, so a cell that has a failure
// under another status is not lost. When no cell qualifies the section is left out.
std::string failures_section(const std::vector<CellOutcome> &cells)
{
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        const CellOutcome &cell = cells[i];
        if (cell.status != CellStatus::failed && !cell.failure)
            continue;
        // A failed cell need not have a failure recorded; a default one stands in, so the rows
        // below can read its fields without a test for each.
        RunFailure failure = cell.failure ? *cell.failure : RunFailure{};
        out += "<article class=\"failure\" data-cell=\"" + html_escape(cell_number(i)) + "\"><h3>Cell " +
               html_escape(cell_number(i)) + ": " + html_escape(cell_label(cell.cell)) + "</h3>\n";
        // A negative exit status and signal 0 mean there is none and leave the value empty. Exit
        // status 0 is a real one and is printed. The last row says how many runs had given a frame
        // rate, and stays empty for none.
        out += facts_list({
            {"Status", status_name(cell.status)},
            {"Reason", failure.reason},
            {"Exit status", failure.exit_status >= 0 ? std::to_string(failure.exit_status) : ""},
            {"Signal", failure.signal == 0 ? "" : std::to_string(failure.signal)},
            {"Timed out", failure.timed_out ? "yes" : ""},
            {"Runs measured before", frame_rates(cell).empty() ? "" : std::to_string(frame_rates(cell).size())},
        });
        if (!failure.stderr_line.empty())
            out += "<p>Its error output began:</p><pre>" + html_escape(failure.stderr_line) + "</pre>\n";
        out += "</article>\n";
    }
    if (out.empty())
        return "";
    return "<section id=\"failures\">\n<h2>Failed cells</h2>\n" + out + "</section>\n";
}

// ---------------------------------------------------------------------------
// Tables of measures: frame times, resource usage
// ---------------------------------------------------------------------------

// A table of one group of measures, one row per cell that has any of them.
HtmlTable measure_table(const char *id, MeasureGroup group, const std::vector<CellOutcome> &cells)
{
    std::vector<bool> varying = varying_axes(cells_of(cells));
    HtmlTable table{id, {"Cell", "Configuration"}, {true, false}, {}};
    // The columns are the measures of the group that measures_had finds among these cells. With no
    // columns no row is kept, and the callers test for empty rows to drop their section.
    std::vector<const Measure *> columns = measures_had(group, cells);
    for (const Measure *measure : columns) {
        table.header.push_back(measure->column);
        table.numeric.push_back(true);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string row = "<tr data-cell=\"" + html_escape(cell_number(i)) + "\">" + td(cell_number(i), true) +
                          td(cell_label(cells[i].cell, varying));
        bool any = false;
        for (const Measure *measure : columns) {
            // A missing value and one that is not finite both show a dash, but the second counts
            // as present and keeps the row. A row with every value missing is built and then
            // thrown away.
            std::optional<double> value = cell_value(*measure, cells[i]);
            any = any || value.has_value();
            row += td(value ? measure_cell_text(*measure, *value) : "–", true);
        }
        if (any)
            table.rows.push_back(row + "</tr>");
    }
    return table;
}

// One pass over the cells gathers the notes on cut logs, the percentile curves with their table,
// and the traces; the page is put together after it. The table of measures decides whether the
// section appears, and the other parts are added to it when they hold something.
std::string frame_times_section(const std::vector<CellOutcome> &cells)
{
    HtmlTable numbers = measure_table("frame-times-table", MeasureGroup::frame_times, cells);
    HtmlTable curve_table{"frame-time-curve-table", {"Cell"}, {true}, {}};
    std::vector<CurveSeries> curves;
    std::string traces;
    std::string cut_notes;
    bool curve_header = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const CellOutcome &cell = cells[i];
        if (!cell.has_frame_times)
            continue;
        std::string number_text = cell_number(i);
        std::string label = cell_label(cell.cell);
        const FrameTimeSummary &times = cell.frame_times;
        if (times.cut_logs > 0)
            cut_notes += fmt::format("<li>Cell {}: the probe's log of {} run(s) was cut, full before the run "
                                     "ended; the figures cover {} frame times of the {} frames counted.</li>\n",
                                     html_escape(number_text), times.cut_logs, times.frames, times.frames_seen);
        if (!cell.frame_time_curve.empty()) {
            // The style goes by how many curves were gathered so far, not by the cell's number or
            // its style in the main plot: if cells 2 and 5 are the first with curves, they get
            // styles 0 and 1. The row's swatch and the legend take it from the series, so they
            // agree.
            CurveSeries series{"Cell " + number_text, series_style(curves.size()), {}};
            std::string curve_row = "<tr data-cell=\"" + html_escape(number_text) + "\"><td class=\"num\">" +
                                    legend_swatch(series.style, true) + html_escape(number_text) + "</td>";
            for (const auto &point : cell.frame_time_curve) {
                series.points.push_back(point);
                curve_row += td(format_significant(point.second, 3), true);
                // The first curve found supplies the percentile headings for the whole table.
                // Later rows just add their values in order, so every cell's curve must hold the
                // same percentiles in the same order.
                if (!curve_header) {
                    curve_table.header.push_back(html_escape(tick_label(point.first)) + "%");
                    curve_table.numeric.push_back(true);
                }
            }
            // Set after the loop over the points; set inside it, the header would stop at the
            // first percentile.
            curve_header = true;
            curve_table.rows.push_back(curve_row + "</tr>");
            curves.push_back(series);
        }
        const std::vector<double> &values = cell.frame_time_trace;
        if (!values.empty()) {
            std::string run = cell.trace_run > 0 ? std::to_string(cell.trace_run) : "";
            const std::string &chosen = cell.trace_chosen;
            // rfind with position 0 tests whether the text starts with "run ". Such a choice would
            // repeat the run number already in the title, so it is dropped: with run 3 and a rate
            // of 59.94 fps, "run 3" gives "Cell 2, run 3 (59.94 fps)", while "median" gives "Cell
            // 2, run 3 (median, 59.94 fps)".
            std::string which = chosen.rfind("run ", 0) == 0 || chosen.empty() ? "" : chosen + ", ";
            std::string rate = cell.trace_rate > 0.0 ? format_significant(cell.trace_rate, 4) + " fps" : "";
            std::string title = "Cell " + number_text + (run.empty() ? "" : ", run " + run) +
                                (which.empty() && rate.empty() ? "" : " (" + which + rate + ")") + ": frame time";
            std::string list;
            // The values are also written out as text, folded away in the caption, so the numbers
            // behind the drawing can be read and copied from the page.
            for (double value : values)
                list += (list.empty() ? "" : " ") + format_significant(value, 3);
            traces += plot_figure(trace_svg(values, title),
                                  html_escape(label) + "; each point the slowest frame of its bucket." +
                                      "<details><summary>The " + std::to_string(values.size()) +
                                      " values (ms)</summary><p>" + html_escape(list) + "</p></details>");
        }
    }
    if (numbers.rows.empty())
        return "";
    std::string out = "<section id=\"frame-times\">\n<h2>Frame times</h2>\n" + table_html(numbers);
    if (!cut_notes.empty())
        out += "<ul class=\"cut-logs\">\n" + cut_notes + "</ul>\n";
    if (!curves.empty()) {
        std::string legend = "<ul class=\"legend\">";
        for (const CurveSeries &series : curves)
            legend += "<li>" + legend_swatch(series.style, true) + html_escape(series.title) + "</li>";
        // The legend's list is closed within the caption argument, and the table follows the
        // figure with the same percentiles as numbers.
        out += plot_figure(curve_svg(curves, "Frame time by percentile of frames"), legend + "</ul>") +
               "<h3>Frame time at each percentile (ms)</h3>\n" + table_html(curve_table);
    }
    if (!traces.empty())
        out += "<h3>Frame times through a run</h3>\n<div class=\"cards\">\n" + traces + "</div>\n";
    return out + "</section>\n";
}

std::string usage_section(const std::vector<CellOutcome> &cells)
{
    // Rows and columns come from measure_table, so a cell without any usage figure has no row, and
    // a sweep without any has no section.
    HtmlTable table = measure_table("usage-table", MeasureGroup::usage, cells);
    if (table.rows.empty())
        return "";
    return "<section id=\"usage\">\n<h2>Resource usage</h2>\n" + table_html(table) +
           "<p>Of each run's benchmark process, as <code>wait4</code> reports it: CPU seconds in user space and "
           "in the kernel, the largest resident set, and the context switches it made and suffered; then its "
           "native counters (<code>perf_event_open</code>); the median over the cell's measured runs.</p>\n"
           "</section>\n";
}

// A counted sweep's answer first: the range of its cells' lead measure.
std::string counted_lede(const std::vector<CellOutcome> &cells)
{
    std::vector<double> medians;
    for (const CellOutcome &cell : cells)
        if (cell.has_counted)
            medians.push_back(cell.counted.median.*lead_measure(true).counted_field);
    if (medians.empty())
        return "counted, no cell has counts";
    // The result is a pair of iterators that are dereferenced below, so the list must not be
    // empty; the return above sees to that. Medians of 1200000 and 900000 read "900000 to
    // 1200000", and one cell or equal medians give a single number.
    auto [low, high] = std::minmax_element(medians.begin(), medians.end());
    if (*low == *high)
        return fmt::format("counted: {:.0f} {}", *low, lead_measure(true).words);
    return fmt::format("counted: {:.0f} to {:.0f} {} (the median of each cell's runs)", *low, *high,
                       lead_measure(true).words);
}

// The cells' native time a frame by the cost model, which it names with its error.
std::string modelled_lede(const std::vector<CellOutcome> &cells, const CostModelFacts &facts)
{
    CostModel model{facts.name, facts.terms, facts.weights};
    std::vector<double> micros;
    // A cell joins in if it was counted, has estimated cycles above zero and is covered by the
    // model; covers is asked before modelled_cost. The cost is in seconds and the factor 1e6 makes
    // it microseconds, so 0.0000125 becomes 12.5. If no cell qualifies, the line just names the
    // model.
    for (const CellOutcome &cell : cells)
        if (cell.has_counted && cell.counted.median.estimated_cycles > 0.0 && covers(model, cell.counted))
            micros.push_back(1e6 * modelled_cost(model, cell.counted));
    if (micros.empty())
        return "cost model " + cost_model_text(facts);
    auto [low, high] = std::minmax_element(micros.begin(), micros.end());
    return fmt::format("{:.1f} to {:.1f} native µs a frame by the cost model {} (each cell's in summary.md)", *low,
                       *high, cost_model_text(facts));
}

// Builds the line under the page's title as plain text and escapes it once at the end. The two
// helper ledes therefore return plain text, and escaping in them as well would show entities to
// the reader.
std::string lede(const SweepSummary &summary)
{
    size_t ok = 0, failed = 0, incomplete = 0;
    for (const CellOutcome &cell : summary.cells) {
        ok += cell.status == CellStatus::ok ? 1u : 0u;
        failed += cell.status == CellStatus::failed ? 1u : 0u;
        incomplete += cell.status == CellStatus::incomplete ? 1u : 0u;
    }
    size_t count = summary.cells.size();
    // Failed and incomplete cells are mentioned just when there are some: "1 cell: 1 ok", or "12
    // cells: 10 ok, 2 failed".
    std::string text = fmt::format("{} cell{}: {} ok", count, count == 1 ? "" : "s", ok);
    if (failed)
        text += fmt::format(", {} failed", failed);
    if (incomplete)
        text += fmt::format(", {} incomplete", incomplete);
    if (summary.context.counted)
        text += "; " + counted_lede(summary.cells);
    // The counted facts are tested again before the model inside them, because a timed sweep has
    // none to look into.
    if (summary.context.counted && summary.context.counted->cost_model)
        text += "; " + modelled_lede(summary.cells, *summary.context.counted->cost_model);
    if (!summary.context.started.empty())
        text += "; started " + summary.context.started;
    return "<p class=\"lede\">" + html_escape(text) + "</p>\n";
}

} // namespace

namespace {

// What the sweep warned of (a loaded machine, a noisy one and what to do,
// --until out of time), as it said it on the terminal.
std::string warnings_section(const std::vector<std::string> &warnings)
{
    if (warnings.empty())
        return "";
    std::string out = "<section id=\"warnings\">\n<h2>Warnings</h2>\n<ul class=\"warnings\">";
    for (const std::string &warning : warnings)
        out += "<li>" + html_escape(warning) + "</li>";
    return out + "</ul>\n</section>\n";
}

} // namespace

// Puts the sections together in the order they appear on the page. A section with nothing to show
// returns "" and leaves no trace, so most can be appended without a test here.
std::string report_page(const SweepSummary &summary)
{
    const std::vector<CellOutcome> &cells = summary.cells;
    bool counted = summary.context.counted.has_value();
    // A counted sweep's plots show what it counted.
    MainPlot plot = counted ? counted_main_plot(cells) : main_plot(cells);
    std::string host = summary.context.machine.hostname;
    std::string body = "<header><h1>spritebench sweep" + (host.empty() ? "" : " on " + html_escape(host)) +
                       "</h1>\n" + lede(summary) + "</header>\n";
    body += warnings_section(summary.context.warnings);
    body += context_section(summary);
    // A counted sweep leads with what it counted.
    if (counted)
        body += counted_section(cells, summary.context.counted);
    body += plot_section(plot, summary);
    body += cells_section(cells, plot, counted);
    body += distributions_section(cells, plot, counted);
    body += failures_section(cells);
    body += frame_times_section(cells);
    body += usage_section(cells);
    // counted_section is called once in either kind of sweep and just its place differs: ahead of
    // the plots when the sweep was counted, down here after the resource usage when it was not.
    if (!counted)
        body += counted_section(cells, summary.context.counted);
    body += native_section(cells);
    const std::string &version = summary.version;
    body += "<footer>Written by spritebench-sweep" + (version.empty() ? "" : " " + html_escape(version)) +
            " from summary.json in the same directory.</footer>";
    return html_document("spritebench sweep" + (host.empty() ? "" : " on " + host), body);
}

} // namespace sweep
