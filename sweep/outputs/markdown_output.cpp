// Writing a sweep's cells as a Markdown table.
#include "sweep/outputs/markdown_output.h"

#include <set>

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/results/measures.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// For Markdown text: a backquote would open a code span, '<' an HTML tag
// and '&' an entity, so those two are written as entities. In a table cell
// '|' would end the cell, also inside a code span, so there it is escaped.
std::string escaped(const std::string &raw, bool in_table = true)
{
    std::string out;
    for (char c : escape_unprintable(raw)) {
        if (c == '`')
            c = '\'';
        if (c == '<') {
            out += "&lt;";
            continue;
        }
        if (c == '&') {
            out += "&amp;";
            continue;
        }
        if (c == '|' && in_table)
            out += '\\';
        out += c;
    }
    return out;
}

std::string status_text(const CellOutcome &outcome)
{
    if (outcome.status != CellStatus::failed)
        return status_name(outcome.status);
    return "failed: " + escaped(outcome.failure->reason);
}

// The axes a table shows: those that vary, and those always shown.
std::vector<const Axis *> shown_axes(const std::vector<Cell> &cells)
{
    std::vector<bool> varying = varying_axes(cells);
    std::vector<const Axis *> shown;
    for (const Axis &row : axes()) {
        if (varying[static_cast<size_t>(row.id)] || row.always_shown)
            shown.push_back(&row);
    }
    return shown;
}

// The header and the rule under it, with a column for each axis shown.
std::string table_head(const std::vector<const Axis *> &shown)
{
    std::string header = "|";
    std::string rule = "|";
    for (const Axis *row : shown) {
        header += std::string(" ") + row->header + " |";
        rule += row->numeric ? " ---: |" : " --- |";
    }
    header += " Median fps | Min | Max | MAD % | IQR | Runs | Outliers | Surface granted | Status |";
    rule += " ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- |";
    return header + "\n" + rule + "\n";
}

std::string figures(const RunSummary &summary)
{
    if (summary.count == 0)
        return " – | – | – | – | – | 0 | 0 |";
    double mad_percent = summary.median > 0.0 ? 100.0 * summary.median_absolute_deviation / summary.median : 0.0;
    int outliers = 0;
    for (bool outlier : summary.outliers)
        outliers += outlier ? 1 : 0;
    return fmt::format(" {:.1f} | {:.1f} | {:.1f} | {:.1f} | {:.1f} | {} | {} |", summary.median, summary.minimum,
                       summary.maximum, mad_percent, summary.interquartile_range, summary.count, outliers);
}

std::string table_row(const Cell &cell, const CellOutcome &outcome, const std::vector<const Axis *> &shown)
{
    std::string row = "|";
    for (const Axis *axis : shown)
        row += " " + escaped(axis->text(cell)) + " |";
    row += figures(outcome.summary);
    std::string surface = outcome.has_surface ? describe_surface(outcome.surface) : "–";
    if (outcome.surface_varied)
        surface += " (varied)";
    return row + " " + surface + " | " + status_text(outcome) + " |\n";
}

} // namespace

std::string markdown_escaped(const std::string &raw)
{
    return escaped(raw);
}

std::string markdown_table(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::vector<const Axis *> shown = shown_axes(results.cells);
    std::string table = table_head(shown);
    for (size_t i = 0; i < results.cells.size(); ++i)
        table += table_row(results.cells[i], outcomes[i], shown);
    return table;
}

namespace {

// A line per cell whose runs drew more frames than the probe's log holds:
// its figures cover only the start of those runs.
std::string cut_log_notes(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::string notes;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const CellOutcome &outcome = outcomes[i];
        if (outcome.has_frame_times && outcome.frame_times.cut_logs > 0)
            notes += fmt::format("- {}: the probe's log of {} run(s) was cut, full before the run ended; the "
                                 "figures cover {} frame times of the {} frames counted.\n",
                                 escaped(cell_key(results.cells[i]), false), outcome.frame_times.cut_logs,
                                 outcome.frame_times.frames, outcome.frame_times.frames_seen);
    }
    return notes.empty() ? "" : "\n" + notes;
}

/*
 * A table of one group of measures: one row per cell that has them, named
 * by its key, each the cell's summary of the measure.
 */
std::string measure_table(const SweepResults &results, const std::vector<CellOutcome> &outcomes,
                          MeasureGroup group)
{
    std::vector<const Measure *> columns = measures_in(group);
    std::string table = "| Cell |";
    std::string rule = "| --- |";
    for (const Measure *measure : columns) {
        table += std::string(" ") + measure->column + " |";
        rule += " ---: |";
    }
    table += "\n" + rule + "\n";
    bool any = false;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        std::string row = "| " + escaped(cell_key(results.cells[i])) + " |";
        bool has = false;
        for (const Measure *measure : columns) {
            std::optional<double> value = cell_value(*measure, outcomes[i]);
            has = has || value.has_value();
            row += " " + (value ? measure_text(*value, measure->table_decimals) : "–") + " |";
        }
        if (has)
            table += row + "\n";
        any = any || has;
    }
    return any ? table + cut_log_notes(results, outcomes) : "";
}

// What ran where and how: a list from the summary's context.
std::string context_list(const SweepResults &results)
{
    const nlohmann::json &context = results.context;
    std::string list = fmt::format("- Machine: {}, {} cores, {}\n",
                                   escaped(context.value("cpu_model", "?"), false), context.value("cores", 0),
                                   escaped(context.value("kernel", "?"), false));
    for (const nlohmann::json &runtime : context.value("runtimes", nlohmann::json::array()))
        list += fmt::format("- Runtime {}: SDL {} ({})\n", escaped(runtime.value("name", "?"), false),
                            escaped(runtime.value("version", "?"), false),
                            escaped(runtime.value("library", "?"), false));
    for (const nlohmann::json &driver : context.value("video_drivers", nlohmann::json::array())) {
        std::string display = driver.value("display", "");
        list += fmt::format("- Video driver {}{}\n", driver.value("name", "?"),
                            display.empty() ? "" : " on display " + escaped(display, false));
    }
    list += fmt::format("- {} measured runs of {} s per cell after {} warm-up(s); order {}\n",
                        context.value("runs", 0), context.value("run_seconds", 0.0), context.value("warmups", 0),
                        context.value("sequential", false) ? "sequential"
                                                           : fmt::format("interleaved, seed {}", results.seed));
    std::string command;
    for (const nlohmann::json &word : context.value("command_line", nlohmann::json::array()))
        command += (command.empty() ? "" : " ") + word.get<std::string>();
    list += "- Command: `" + escaped(command, false) + "`\n";
    if (results.interrupted)
        list += "- The sweep was interrupted: the figures are what was measured until then.\n";
    return list;
}

// The placement seed and the frame-time table, when the sweep had them.
std::string probe_sections(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::string sections;
    if (results.placement_seed)
        sections += fmt::format("\nEvery run started its sprites from placement seed {}.\n",
                                *results.placement_seed);
    std::string frame_times = measure_table(results, outcomes, MeasureGroup::frame_times);
    if (!frame_times.empty())
        sections += "\n## Frame times\n\n"
                    "Over all measured runs of a cell, pooled. Percentiles interpolate between frames; the "
                    "1 % low is the frame rate over the slowest 1 % of frames (their count over their total "
                    "time, as CapFrameX reports it), the 0.1 % low likewise; a stutter is a frame longer than "
                    "twice its own run's median, counted over all runs.\n\n" +
                    frame_times;
    std::string usage = measure_table(results, outcomes, MeasureGroup::usage);
    if (!usage.empty())
        sections += "\n## Resource usage\n\n"
                    "Of each run's benchmark process, as wait4 reports it; the median over a cell's measured "
                    "runs.\n\n" +
                    usage;
    return sections;
}

std::string failure_list(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::string failures;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const RunResult *failure = outcomes[i].failure;
        if (!failure)
            continue;
        failures += fmt::format("- {}: {}", escaped(cell_key(results.cells[i]), false),
                                escaped(failure->reason, false));
        if (!failure->stderr_line.empty())
            failures += fmt::format(": `{}`", escaped(failure->stderr_line, false));
        failures += "\n";
    }
    return failures.empty() ? "" : "\n## Failed cells\n\n" + failures;
}

} // namespace

std::string markdown_document(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    return "# spritebench sweep\n\n" + context_list(results) +
           "\nMAD % is the median absolute deviation as a share of the median; an outlier is a run "
           "more than three interquartile ranges beyond the quartiles. No run is dropped.\n\n" +
           markdown_table(results, outcomes) + probe_sections(results, outcomes) + failure_list(results, outcomes);
}

} // namespace sweep
