// The sweep's report page, section by section.
#include "sweep/outputs/html_report.h"

#include <cmath>

#include <fmt/format.h>

#include "sweep/outputs/html_page.h"
#include "sweep/outputs/html_text.h"
#include "sweep/outputs/plot_layout.h"
#include "sweep/outputs/svg_plot.h"
#include "sweep/results/measures.h"

namespace sweep {

namespace {

// A cell's value of a measure as the page shows it, by its unit.
std::string measure_cell_text(const Measure &measure, double value)
{
    if (!std::isfinite(value))
        return "–";
    std::string unit = measure.unit;
    if (unit == "fps")
        return format_rate(value);
    if (unit == "ms")
        return format_significant(value, 3);
    return format_fixed(value, measure.table_decimals);
}

const nlohmann::json &cells_of(const nlohmann::json &summary)
{
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json &cells = field(summary, "cells");
    return cells.is_array() ? cells : none;
}

std::string cell_number(const nlohmann::json &cell, size_t index)
{
    std::string given = field_text(cell, "cell");
    return given.empty() ? std::to_string(index + 1) : given;
}

// The summary's outlier indices as one flag per run.
std::vector<bool> outlier_flags(const nlohmann::json &cell, size_t runs)
{
    std::vector<bool> flags(runs, false);
    const nlohmann::json &outliers = field(cell, "outliers");
    if (outliers.is_array()) {
        for (const nlohmann::json &index : outliers) {
            if (index.is_number_integer() && index.get<long long>() >= 0 &&
                static_cast<size_t>(index.get<long long>()) < runs)
                flags[static_cast<size_t>(index.get<long long>())] = true;
        }
    }
    return flags;
}

std::string runs_text(const std::vector<double> &runs)
{
    std::string out;
    for (double run : runs)
        out += (out.empty() ? "" : ", ") + format_rate(run);
    return out;
}

// ---------------------------------------------------------------------------
// How the sweep was run
// ---------------------------------------------------------------------------

std::string context_section(const nlohmann::json &summary)
{
    const nlohmann::json &context = field(summary, "context");
    std::string version = field_text(summary, "version");
    if (version.empty())
        version = field_text(context, "version");
    const nlohmann::json &benchmarks = field(summary, "benchmarks");
    std::string out = "<section id=\"context\">\n<h2>How it was run</h2>\n";
    out += facts_list({
        {"Command line", value_text(field(context, "command_line"))},
        {"Started", field_text(context, "started")},
        {"Finished", field_text(context, "finished")},
        {"Runs per cell", field_text(context, "runs")},
        {"Warm-up runs", field_text(context, "warmups")},
        {"Seconds per run", field_text(context, "run_seconds")},
        {"Seed", field_text(context, "seed")},
        // Several benchmarks are listed in their own table below.
        {"Benchmark", benchmarks.is_array() && benchmarks.size() > 1 ? "" : field_text(context, "benchmark")},
        {"Sprite image", field_text(context, "image")},
        {"spritebench-sweep", version},
    });
    out += "<h3>Machine</h3>\n";
    out += facts_list({
        {"Host", field_text(context, "hostname")},
        {"CPU", field_text(context, "cpu_model")},
        {"Cores", field_text(context, "cores")},
        {"System", field_text(context, "os")},
        {"Kernel", field_text(context, "kernel")},
        {"Architecture", field_text(context, "machine")},
    });

    const nlohmann::json &runtimes = field(context, "runtimes");
    if (runtimes.is_array() && !runtimes.empty()) {
        HtmlTable table{"runtimes", {"Runtime", "SDL version", "Library"}, {}, {}};
        for (const nlohmann::json &runtime : runtimes)
            table.rows.push_back("<tr>" + td(field_text(runtime, "name")) + td(field_text(runtime, "version")) +
                                 td(field_text(runtime, "library")) + "</tr>");
        out += "<h3>Runtimes</h3>\n" + table_html(table);
    }
    if (benchmarks.is_array() && !benchmarks.empty()) {
        HtmlTable table{"benchmarks", {"Benchmark", "Path", "SHA-256"}, {}, {}};
        for (const nlohmann::json &benchmark : benchmarks)
            table.rows.push_back("<tr>" + td(field_text(benchmark, "name")) + td(field_text(benchmark, "path")) +
                                 "<td><code>" + html_escape(field_text(benchmark, "sha256")) +
                                 "</code></td></tr>");
        out += "<h3>Benchmarks</h3>\n" + table_html(table);
    }
    return out + "</section>\n";
}

// ---------------------------------------------------------------------------
// The main plot and the table of cells
// ---------------------------------------------------------------------------

std::string plot_section(const MainPlot &plot, const nlohmann::json &summary)
{
    std::string out = "<section id=\"frame-rate\">\n<h2>Frame rate</h2>\n";
    if (plot.series.empty())
        return out + "<p>No cell has a run to plot.</p>\n</section>\n";
    const nlohmann::json &context = field(summary, "context");
    std::string title = "Frames per second";
    if (!field_text(context, "runs").empty())
        title += fmt::format(" ({} runs of {} s per cell)", field_text(context, "runs"),
                             field_text(context, "run_seconds"));
    std::string legend = "<ul class=\"legend\">";
    for (const PlotSeries &series : plot.series)
        legend += "<li>" + legend_swatch(series.style, plot.over_counts) + html_escape(series.title) + "</li>";
    legend += "</ul>";
    std::string caption = legend +
                          "Markers are medians, boxes span the quartiles, whiskers reach the furthest run within "
                          "1.5 interquartile ranges of them, and hollow points are the runs beyond. " +
                          std::string(plot.over_counts
                                          ? "Series sit side by side at each sprite count."
                                          : "The sweep has one sprite count, so each series is a row.") +
                          (plot.value.log ? " The frame-rate axis is logarithmic." : "");
    return out + plot_figure(main_plot_svg(plot, title), caption) + "</section>\n";
}

std::string status_cell(const nlohmann::json &cell)
{
    std::string status = field_text(cell, "status");
    std::string reason = field_text(field(cell, "failure"), "reason");
    std::string text = status == "failed" && !reason.empty() ? "failed: " + reason : status;
    if (status == "failed" || status == "incomplete")
        return "<td class=\"wrap status-" + status + "\">" + html_escape(text) + "</td>";
    return td(text);
}

// The configuration columns are the axes that vary; the others are said
// once above the table.
std::string cells_section(const nlohmann::json &cells, const MainPlot &plot)
{
    VaryingAxes varying = varying_axes(cells);
    if (cells.size() <= 1)
        varying = {true, true, true, true, true, true, true};
    HtmlTable table;
    table.id = "cells-table";
    auto column = [&](const std::string &name, bool numeric) {
        table.header.push_back(name);
        table.numeric.push_back(numeric);
    };
    column("Cell", true);
    const std::vector<std::pair<bool, const char *>> axes = {
        {varying.benchmark, "Benchmark"}, {varying.runtime, "Runtime"}, {varying.driver, "Driver"},
        {varying.size, "Size"},           {varying.depth, "Depth"},     {varying.flags, "Flags"},
        {varying.sprites, "Sprites"}};
    for (const auto &axis : axes) {
        if (axis.first)
            column(axis.second, std::string(axis.second) == "Depth" || std::string(axis.second) == "Sprites");
    }
    column("Status", false);
    column("Runs", true);
    for (const char *name : {"Median fps", "Q1", "Q3", "Whiskers", "Min", "Max", "MAD %"})
        column(name, true);
    column("Outliers", true);

    for (size_t i = 0; i < cells.size(); ++i) {
        const nlohmann::json &cell = cells[i];
        std::string number_text = cell_number(cell, i);
        std::string row = "<tr data-cell=\"" + html_escape(number_text) + "\">";
        std::string swatch;
        if (i < plot.series_of_cell.size() && plot.series_of_cell[i] >= 0)
            swatch = legend_swatch(plot.series[static_cast<size_t>(plot.series_of_cell[i])].style, false);
        row += "<td class=\"num\">" + swatch + html_escape(number_text) + "</td>";
        const std::string values[] = {field_text(cell, "benchmark"),
                                      field_text(cell, "runtime"),
                                      field_text(cell, "driver"),
                                      field_text(cell, "width") + "x" + field_text(cell, "height"),
                                      field_text(cell, "depth"),
                                      field_text(cell, "flags"),
                                      field_text(cell, "sprites")};
        for (size_t axis = 0; axis < axes.size(); ++axis) {
            if (axes[axis].first)
                row += td(values[axis], axis == 4 || axis == 6);
        }
        row += status_cell(cell);
        std::vector<double> runs = cell_runs(cell);
        std::string planned = field_text(cell, "planned_runs");
        row += td(std::to_string(runs.size()) + (planned.empty() ? "" : " of " + planned), true);
        if (runs.empty()) {
            for (int blank = 0; blank < 8; ++blank)
                row += td("–", true);
        } else {
            BoxStats box = box_stats(runs);
            double mad = field_number(cell, "mad_percent");
            size_t flagged = 0;
            for (bool flag : outlier_flags(cell, runs.size()))
                flagged += flag ? 1 : 0;
            row += td(format_rate(box.summary.median), true) + td(format_rate(box.summary.lower_quartile), true) +
                   td(format_rate(box.summary.upper_quartile), true) +
                   td(format_rate(box.whisker_low) + " – " + format_rate(box.whisker_high), true) +
                   td(format_rate(box.summary.minimum), true) + td(format_rate(box.summary.maximum), true);
            row += td(std::isfinite(mad) ? format_fixed(mad, 2) : "–", true) + td(std::to_string(flagged), true);
        }
        table.rows.push_back(row + "</tr>");
    }
    std::string shared = cells.empty() ? "" : constant_axes_text(cells[0], varying);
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

std::string distributions_section(const nlohmann::json &cells, const MainPlot &plot)
{
    VaryingAxes varying = varying_axes(cells);
    std::string cards;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::vector<double> runs = cell_runs(cells[i]);
        if (runs.empty())
            continue;
        SeriesStyle style = i < plot.series_of_cell.size() && plot.series_of_cell[i] >= 0
                                ? plot.series[static_cast<size_t>(plot.series_of_cell[i])].style
                                : series_style(0);
        std::string title = "Cell " + cell_number(cells[i], i) + ": " + cell_label(cells[i], varying);
        cards += plot_figure(distribution_svg(runs, outlier_flags(cells[i], runs.size()), style, title),
                             html_escape(cell_label(cells[i])) + ". Runs (fps): " + html_escape(runs_text(runs)));
    }
    if (cards.empty())
        return "";
    return "<section id=\"distributions\">\n<h2>Runs of each cell</h2>\n<div class=\"cards\">\n" + cards +
           "</div>\n</section>\n";
}

std::string failures_section(const nlohmann::json &cells)
{
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        const nlohmann::json &cell = cells[i];
        const nlohmann::json &failure = field(cell, "failure");
        if (field_text(cell, "status") != "failed" && !failure.is_object())
            continue;
        std::string exit_status = field_text(failure, "exit_status");
        std::string signal = field_text(failure, "signal");
        out += "<article class=\"failure\" data-cell=\"" + html_escape(cell_number(cell, i)) + "\"><h3>Cell " +
               html_escape(cell_number(cell, i)) + ": " + html_escape(cell_label(cell)) + "</h3>\n";
        out += facts_list({
            {"Status", field_text(cell, "status")},
            {"Reason", field_text(failure, "reason")},
            {"Exit status", exit_status},
            {"Signal", signal == "0" ? "" : signal},
            {"Timed out", field(failure, "timed_out") == true ? "yes" : ""},
            {"Runs measured before", cell_runs(cell).empty() ? "" : std::to_string(cell_runs(cell).size())},
        });
        std::string stderr_text = field_text(failure, "stderr");
        if (!stderr_text.empty())
            out += "<p>Its error output began:</p><pre>" + html_escape(stderr_text) + "</pre>\n";
        out += "</article>\n";
    }
    if (out.empty())
        return "";
    return "<section id=\"failures\">\n<h2>Failed cells</h2>\n" + out + "</section>\n";
}

// ---------------------------------------------------------------------------
// Frame times
// ---------------------------------------------------------------------------

std::string frame_times_section(const nlohmann::json &cells)
{
    VaryingAxes varying = varying_axes(cells);
    HtmlTable numbers{"frame-times-table", {"Cell", "Configuration"}, {true, false}, {}};
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        numbers.header.push_back(measure->column);
        numbers.numeric.push_back(true);
    }
    HtmlTable curve_table{"frame-time-curve-table", {"Cell"}, {true}, {}};
    std::vector<CurveSeries> curves;
    std::string traces;
    std::string cut_notes;
    bool curve_header = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const nlohmann::json &cell = cells[i];
        const nlohmann::json &times = field(cell, "frame_times");
        if (!times.is_object())
            continue;
        std::string number_text = cell_number(cell, i);
        std::string label = cell_label(cell);
        std::string row = "<tr data-cell=\"" + html_escape(number_text) + "\">" + td(number_text, true) +
                          td(cell_label(cell, varying));
        for (const Measure *measure : measures_in(MeasureGroup::frame_times))
            row += td(measure_cell_text(*measure, field_number(times, measure->name)), true);
        numbers.rows.push_back(row + "</tr>");
        if (field_number(times, "cut_logs") > 0)
            cut_notes += "<li>Cell " + html_escape(number_text) + ": the probe's log of " +
                         html_escape(field_text(times, "cut_logs")) +
                         " run(s) was cut, full before the run ended; the figures cover " +
                         html_escape(field_text(times, "frames")) + " frame times of the " +
                         html_escape(field_text(times, "frames_seen")) + " frames counted.</li>\n";

        const nlohmann::json &curve = field(cell, "frame_time_curve");
        if (curve.is_array() && !curve.empty()) {
            CurveSeries series{"Cell " + number_text, series_style(curves.size()), {}};
            std::string curve_row = "<tr data-cell=\"" + html_escape(number_text) + "\"><td class=\"num\">" +
                                    legend_swatch(series.style, true) + html_escape(number_text) + "</td>";
            for (const nlohmann::json &point : curve) {
                if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
                    continue;
                series.points.push_back({point[0].get<double>(), point[1].get<double>()});
                curve_row += td(format_significant(point[1].get<double>(), 3), true);
                if (!curve_header) {
                    curve_table.header.push_back(html_escape(tick_label(point[0].get<double>())) + "%");
                    curve_table.numeric.push_back(true);
                }
            }
            curve_header = curve_header || !series.points.empty();
            curve_table.rows.push_back(curve_row + "</tr>");
            curves.push_back(series);
        }

        const nlohmann::json &trace = field(cell, "frame_time_trace");
        const nlohmann::json &trace_ms = field(trace, "ms");
        if (trace_ms.is_array() && !trace_ms.empty()) {
            std::vector<double> values;
            for (const nlohmann::json &value : trace_ms)
                values.push_back(value.is_number() ? value.get<double>() : 0.0);
            std::string run = field_text(trace, "run");
            std::string chosen = field_text(trace, "chosen");
            const nlohmann::json &fps = field(trace, "fps");
            std::string which = chosen.rfind("run ", 0) == 0 || chosen.empty() ? "" : chosen + ", ";
            std::string rate = fps.is_number() ? format_significant(fps.get<double>(), 4) + " fps" : "";
            std::string title = "Cell " + number_text + (run.empty() ? "" : ", run " + run) +
                                (which.empty() && rate.empty() ? "" : " (" + which + rate + ")") + ": frame time";
            std::string list;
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
        out += plot_figure(curve_svg(curves, "Frame time by percentile of frames"), legend + "</ul>") +
               "<h3>Frame time at each percentile (ms)</h3>\n" + table_html(curve_table);
    }
    if (!traces.empty())
        out += "<h3>Frame times through a run</h3>\n<div class=\"cards\">\n" + traces + "</div>\n";
    return out + "</section>\n";
}

// ---------------------------------------------------------------------------
// Resource usage
// ---------------------------------------------------------------------------

std::string usage_section(const nlohmann::json &cells)
{
    VaryingAxes varying = varying_axes(cells);
    HtmlTable table{"usage-table", {"Cell", "Configuration"}, {true, false}, {}};
    for (const Measure *measure : measures_in(MeasureGroup::usage)) {
        table.header.push_back(measure->column);
        table.numeric.push_back(true);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const nlohmann::json &usage = field(cells[i], "usage");
        if (!usage.is_object())
            continue;
        std::string number_text = cell_number(cells[i], i);
        std::string row = "<tr data-cell=\"" + html_escape(number_text) + "\">" + td(number_text, true) +
                          td(cell_label(cells[i], varying));
        bool any = false;
        for (const Measure *measure : measures_in(MeasureGroup::usage)) {
            double value = field_number(field(usage, measure->name), "median");
            any = any || std::isfinite(value);
            row += td(measure_cell_text(*measure, value), true);
        }
        if (any)
            table.rows.push_back(row + "</tr>");
    }
    if (table.rows.empty())
        return "";
    return "<section id=\"usage\">\n<h2>Resource usage</h2>\n" + table_html(table) +
           "<p>Of each run's benchmark process, as <code>wait4</code> reports it: CPU seconds in user space and "
           "in the kernel, the largest resident set, and the context switches it made and suffered; the median "
           "over the cell's measured runs.</p>\n</section>\n";
}

std::string lede(const nlohmann::json &summary, const nlohmann::json &cells)
{
    size_t ok = 0, failed = 0, incomplete = 0;
    for (const nlohmann::json &cell : cells) {
        std::string status = field_text(cell, "status");
        ok += status == "ok" ? 1u : 0u;
        failed += status == "failed" ? 1u : 0u;
        incomplete += status == "incomplete" ? 1u : 0u;
    }
    std::string text = fmt::format("{} cell{}: {} ok", cells.size(), cells.size() == 1 ? "" : "s", ok);
    if (failed)
        text += fmt::format(", {} failed", failed);
    if (incomplete)
        text += fmt::format(", {} incomplete", incomplete);
    std::string started = field_text(field(summary, "context"), "started");
    if (!started.empty())
        text += "; started " + started;
    return "<p class=\"lede\">" + html_escape(text) + "</p>\n";
}

} // namespace

std::string report_page(const nlohmann::json &summary)
{
    const nlohmann::json &cells = cells_of(summary);
    MainPlot plot = main_plot(summary);
    std::string host = field_text(field(summary, "context"), "hostname");
    std::string body = "<header><h1>spritebench sweep" + (host.empty() ? "" : " on " + html_escape(host)) +
                       "</h1>\n" + lede(summary, cells) + "</header>\n";
    body += context_section(summary);
    body += plot_section(plot, summary);
    body += cells_section(cells, plot);
    body += distributions_section(cells, plot);
    body += failures_section(cells);
    body += frame_times_section(cells);
    body += usage_section(cells);
    std::string version = field_text(summary, "version");
    body += "<footer>Written by spritebench-sweep" + (version.empty() ? "" : " " + html_escape(version)) +
            " from summary.json in the same directory.</footer>";
    return html_document("spritebench sweep" + (host.empty() ? "" : " on " + host), body);
}

} // namespace sweep
