// Writing a sweep's cells as a Markdown table.
#include "sweep/outputs/markdown_output.h"

#include <set>

#include <fmt/format.h>

#include "sweep/counted/cost_model.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/model/values.h"
#include "sweep/outputs/native_profile_text.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/report.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Text in a code span, outside tables: shown as it is, entities and all, so
// only a backquote, which would end the span, is replaced.
std::string code_span(const std::string &raw)
{
    // Escaping comes first, so the loop below sees the final text and also replaces a backquote
    // that escaping might bring in. The input a`b ends up as a'b between its two backquotes.
    std::string text = escape_unprintable(raw);
    for (char &c : text) {
        if (c == '`')
            c = '\'';
    }
    return "`" + text + "`";
}

std::string status_text(const CellOutcome &outcome)
{
    // Only a failed cell shows a reason. Such a cell must have its failure set, because the reason
    // is read from the optional without a test.
    if (outcome.status != CellStatus::failed)
        return status_name(outcome.status);
    return "failed: " + markdown_escaped(outcome.failure->reason);
}

// The axes a table shows: those that vary, and those always shown.
std::vector<const Axis *> shown_axes(const std::vector<Cell> &cells)
{
    // varying is indexed by each axis's own index field. The vector returned holds pointers to the
    // elements axes() gives, so those must outlive it; the order of axes() becomes the order of
    // the columns.
    std::vector<bool> varying = varying_axes(cells);
    std::vector<const Axis *> shown;
    for (const Axis &row : axes()) {
        if (varying[row.index] || row.always_shown)
            shown.push_back(&row);
    }
    return shown;
}

// The header and the rule under it, with a column for each axis shown; a
// counted sweep's table leads with its counted measure, not its virtual
// clock's frame rate.
std::string table_head(const std::vector<const Axis *> &shown, bool counted)
{
    std::string header = "|";
    std::string rule = "|";
    for (const Axis *row : shown) {
        header += std::string(" ") + row->header + " |";
        // The rule's colon aligns numeric columns to the right. Header and rule must gain one
        // column each per axis, or the Markdown table breaks.
        rule += row->numeric ? " ---: |" : " --- |";
    }
    // Nine fixed columns follow the axes: the seven that figures() fills, then the surface and the
    // status that table_row adds. A column added here needs a matching cell in the rule, in both
    // branches of figures() and in table_row.
    header += std::string(" Median ") + lead_measure(counted).words +
              " | Min | Max | MAD % | IQR | Runs | Outliers | Surface granted | Status |";
    rule += " ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- |";
    return header + "\n" + rule + "\n";
}

// Counts are whole: they go without decimals, frame rates with one.
std::string figures(const RunSummary &summary, int decimals)
{
    // A cell without runs still has to fill seven columns: dashes for the five statistics, and
    // zeros for the runs and outliers.
    if (summary.count == 0)
        return " – | – | – | – | – | 0 | 0 |";
    // In fmt's automatic numbering, a nested {} takes the argument after the value, which is why
    // decimals is repeated after each figure. MAD % keeps one decimal in either case. With
    // decimals 1 a median of 60.04 shows as 60.0, with 0 as 60.
    return fmt::format(" {:.{}f} | {:.{}f} | {:.{}f} | {:.1f} | {:.{}f} | {} | {} |", summary.median, decimals,
                       summary.minimum, decimals, summary.maximum, decimals, mad_percent(summary),
                       summary.interquartile_range, decimals, summary.count, outlier_count(summary));
}

std::string table_row(const CellOutcome &outcome, const std::vector<const Axis *> &shown, bool counted)
{
    std::string row = "|";
    for (const Axis *axis : shown)
        row += " " + markdown_escaped(axis->text(outcome.cell)) + " |";
    // Counted sweeps have their lead measure summarised here from the per-run values, and the
    // rates' ready summary is left unused, matching the heading that table_head chose from the
    // same flag.
    row += counted ? figures(summarize_runs(counted_lead_runs(outcome.counted)), 0) : figures(outcome.summary, 1);
    std::string surface = outcome.has_surface ? describe_surface(outcome.surface) : "–";
    if (outcome.surface_varied)
        surface += " (varied)";
    return row + " " + surface + " | " + status_text(outcome) + " |\n";
}

} // namespace

std::string markdown_table(const SweepSummary &summary)
{
    // varying_axes compares plain cells, so they are copied out of the outcomes first.
    std::vector<Cell> cells;
    for (const CellOutcome &outcome : summary.cells)
        cells.push_back(outcome.cell);
    std::vector<const Axis *> shown = shown_axes(cells);
    // The flag belongs to the whole sweep, not to a cell, so that all rows of the Median column
    // hold the same measure.
    bool counted = summary.context.counted.has_value();
    std::string table = table_head(shown, counted);
    for (const CellOutcome &outcome : summary.cells)
        table += table_row(outcome, shown, counted);
    return table;
}

namespace {

// A line per cell whose runs drew more frames than the probe's log holds:
// its figures cover only the start of those runs.
std::string cut_log_notes(const SweepSummary &summary)
{
    std::string notes;
    for (const CellOutcome &outcome : summary.cells) {
        if (outcome.has_frame_times && outcome.frame_times.cut_logs > 0)
            notes += fmt::format("- {}: the probe's log of {} run(s) was cut, full before the run ended; the "
                                 "figures cover {} frame times of the {} frames counted.\n",
                                 markdown_escaped(cell_key(outcome.cell), false), outcome.frame_times.cut_logs,
                                 outcome.frame_times.frames, outcome.frame_times.frames_seen);
    }
    // The leading newline puts a blank line between the table and this list, which Markdown needs
    // to end the table. Without notes nothing is added.
    return notes.empty() ? "" : "\n" + notes;
}

/*
 * A table of one group of measures: one row per cell that has them, named
 * by its key, each the cell's summary of the measure.
 */
std::string measure_table(const SweepSummary &summary, MeasureGroup group)
{
    // The columns are fixed before any row is written, from the measures had across all cells, so
    // each row has the same width even where a cell lacks some of them.
    std::vector<const Measure *> columns = measures_had(group, summary.cells);
    std::string table = "| Cell |";
    std::string rule = "| --- |";
    for (const Measure *measure : columns) {
        table += std::string(" ") + measure->column + " |";
        rule += " ---: |";
    }
    table += "\n" + rule + "\n";
    bool any = false;
    for (const CellOutcome &outcome : summary.cells) {
        std::string row = "| " + markdown_escaped(cell_key(outcome.cell)) + " |";
        bool has = false;
        for (const Measure *measure : columns) {
            std::optional<double> value = cell_value(*measure, outcome);
            // One value is enough to keep a row, with dashes for the rest. A cell without any
            // value gets no row at all.
            has = has || value.has_value();
            row += " " + (value ? measure_text(*value, measure->table_decimals) : "–") + " |";
        }
        if (has)
            table += row + "\n";
        any = any || has;
    }
    // With no rows the header is dropped as well; callers take the empty string as the sign to
    // leave out the whole section and its heading.
    return any ? table : "";
}

// What ran where and how: a list from the summary's context.
std::string context_list(const SweepContext &context)
{
    auto or_unknown = [](const std::string &text) { return text.empty() ? std::string("?") : text; };
    std::string list = fmt::format("- Machine: {}, {} cores, {}\n",
                                   markdown_escaped(or_unknown(context.machine.cpu_model), false),
                                   cores_text(context.machine),
                                   markdown_escaped(or_unknown(context.machine.kernel), false));
    for (const RuntimeFacts &runtime : context.runtimes)
        list += fmt::format("- Runtime {}: SDL {} ({})\n", markdown_escaped(or_unknown(runtime.name), false),
                            markdown_escaped(or_unknown(runtime.version), false),
                            markdown_escaped(or_unknown(runtime.library), false));
    for (const DriverFacts &driver : context.video_drivers)
        list += fmt::format("- Video driver {}{}\n", driver.name,
                            driver.display.empty() ? ""
                                                   : " on display " + markdown_escaped(driver.display, false));
    // The seed is named only for an interleaved order. The run length is passed to run_length_text
    // as ready text, so that function decides how it is worded.
    list += fmt::format("- {} measured runs of {} per cell after {} warm-up(s); order {}\n", context.runs,
                        run_length_text(context, fmt::format("{}", context.run_seconds)), context.warmups,
                        context.sequential ? "sequential" : fmt::format("interleaved, seed {}", context.seed));
    // The words are joined with single spaces and go into a code span, since a command should read
    // as typed, without Markdown escapes.
    std::string command;
    for (const std::string &word : context.command_line)
        command += (command.empty() ? "" : " ") + word;
    list += "- Command: " + code_span(command) + "\n";
    if (!context.environment.empty())
        list += "- Every run's environment had (--env): " + markdown_escaped(environment_text(context), false) +
                "\n";
    if (context.interrupted)
        list += "- The sweep was interrupted: the figures are what was measured until then.\n";
    return list;
}

} // namespace

std::string sdl_call_lines(const SweepSummary &summary)
{
    std::string lines;
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        const CellOutcome &outcome = summary.cells[i];
        double frame = outcome.counted.median.estimated_cycles;
        // Writing the test as !(frame > 0.0) also skips a NaN, which frame <= 0.0 would let
        // through. The frame is the divisor below, so it has to be positive.
        if (!outcome.has_counted || outcome.counted.sdl_calls.empty() || !(frame > 0.0))
            continue;
        std::string calls;
        // Each cost includes what the call itself called, so shares may overlap and need not add
        // up to 100. A call with 618 of a frame's 1000 cycles shows as 61.8 %.
        for (const SdlCallCost &call : outcome.counted.sdl_calls)
            calls += fmt::format("{}{} {:.1f} %", calls.empty() ? "" : ", ",
                                 markdown_escaped(call.function, false), 100.0 * call.inclusive / frame);
        // The number is the cell's position in the summary, with skipped cells counted too: when
        // cell 1 has no calls, the first line still says cell 2.
        lines += fmt::format("- cell {} ({}): {}\n", i + 1, markdown_escaped(cell_key(outcome.cell), false),
                             calls);
    }
    return lines;
}

std::string cost_model_text(const CostModelFacts &model)
{
    // The text is returned unescaped, so a caller that puts it into Markdown has to escape it, as
    // cost_model_lines does. The two pairs of percentages are in the same order, rms before worst.
    return fmt::format("{} (fitted {} on {} from {}; its leave-one-out error over the calibration's pairs of "
                       "cells {:.1f} % rms, {:.1f} % at worst, the fixed formula's {:.1f} % and {:.1f} %)",
                       model.name, model.fitted, model.machine, model.file, model.rms_percent, model.worst_percent,
                       model.fixed_rms_percent, model.fixed_worst_percent);
}

std::string cost_model_lines(const SweepSummary &summary)
{
    // The model hangs on the counted part of the context, so both optionals are tested before the
    // dereference.
    if (!summary.context.counted || !summary.context.counted->cost_model)
        return "";
    const CostModelFacts &facts = *summary.context.counted->cost_model;
    // Only the name, terms and weights are needed for pricing; the errors and the origin in the
    // facts serve the heading line alone.
    CostModel model{facts.name, facts.terms, facts.weights};
    std::string lines = "Native time a frame by the cost model " +
                        markdown_escaped(cost_model_text(facts), false) + ":\n";
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        const CellOutcome &outcome = summary.cells[i];
        if (!outcome.has_counted || !(outcome.counted.median.estimated_cycles > 0.0))
            continue;
        // Coverage is tested before pricing, so that a cell in which no term counts gets a line
        // saying so and not a modelled figure.
        if (!covers(model, outcome.counted)) {
            lines += fmt::format("- cell {} ({}): not priced, no term of the model counts in it (a depth, library "
                                 "or call it was not calibrated on)\n",
                                 i + 1, markdown_escaped(cell_key(outcome.cell), false));
            continue;
        }
        // The factor 1e6 turns seconds into microseconds: a modelled cost of 0.00025 prints as
        // 250.0 µs.
        lines += fmt::format("- cell {} ({}): {:.1f} µs\n", i + 1, markdown_escaped(cell_key(outcome.cell), false),
                             1e6 * modelled_cost(model, outcome.counted));
    }
    return lines;
}

namespace {

// The placement seed and the frame-time table, when the sweep had them.
std::string probe_sections(const SweepSummary &summary)
{
    // Each part brings its own leading newline and is added only when it has content, so an absent
    // one leaves neither a heading nor a stray gap.
    std::string sections;
    if (summary.context.placement_seed)
        sections += fmt::format("\nEvery run started its sprites from placement seed {}.\n",
                                *summary.context.placement_seed);
    if (summary.context.counted && summary.context.counted->virtual_fps > 0)
        sections += fmt::format("\nThe table gives each counted cell's {} (the median of its runs); the "
                                "runs' frame rates are their virtual clock's, {} frames a second, not the "
                                "machine's, and are in summary.json (virtual_fps) only.\n",
                                lead_measure(true).words, summary.context.counted->virtual_fps);
    // The notes on cut logs are added to the table's text before the heading is put in front, so
    // they end up below the table they qualify. They are asked for only when there is a table.
    std::string frame_times = measure_table(summary, MeasureGroup::frame_times);
    if (!frame_times.empty())
        frame_times += cut_log_notes(summary);
    if (!frame_times.empty())
        sections += "\n## Frame times\n\n"
                    "Over all measured runs of a cell, pooled. Percentiles interpolate between frames; the "
                    "1 % low is the frame rate over the slowest 1 % of frames (their count over their total "
                    "time, as CapFrameX reports it), the 0.1 % low likewise; a stutter is a frame longer than "
                    "twice its own run's median, counted over all runs.\n\n" +
                    frame_times;
    std::string usage = measure_table(summary, MeasureGroup::usage);
    if (!usage.empty())
        sections += "\n## Resource usage\n\n"
                    "Of each run's benchmark process, as wait4 reports it, and for timed runs by the machine's "
                    "own counters (perf_event_open, over the whole run: those the machine has, in summary.json "
                    "native_events); the median over a cell's measured runs.\n\n" +
                    usage;
    // The three counted parts that follow are tested separately: a summary can have counted
    // measures without SDL calls, or calls without a cost model.
    std::string counted = measure_table(summary, MeasureGroup::counted);
    if (!counted.empty())
        sections += "\n## Counted work per frame\n\n"
                    "Under callgrind with a fixed simulated cache" +
                    (summary.context.counted ? " and " + clock_text(*summary.context.counted) : std::string()) +
                    ", over the frames after the warm-up; the median of a cell's runs. Estimated cycles are L1 "
                    "hits + 5 x last-level hits + 35 x memory "
                    "accesses. The top functions of each cell are in summary.json (profile) and report.html.\n\n" +
                    counted;
    std::string calls = sdl_call_lines(summary);
    if (!calls.empty())
        sections += "\nThe SDL calls of each cell's program, with all they called, as shares of its frame's "
                    "estimated cycles (summary.json's sdl_calls):\n\n" +
                    calls;
    std::string modelled = cost_model_lines(summary);
    if (!modelled.empty())
        sections += "\n" + modelled;
    std::string profiles = native_profile_markdown(summary);
    if (!profiles.empty())
        sections += "\nWhere each sampled run's native time went (summary.json's native_profile), as shares in "
                    "percent, beside the counted frame's where the cell was counted:\n\n" +
                    profiles;
    return sections;
}

std::string failure_list(const SweepSummary &summary)
{
    std::string failures;
    for (const CellOutcome &outcome : summary.cells) {
        // The failure itself decides, not the cell's status, so a cell that has one is listed
        // whatever status the table gives it.
        const std::optional<RunFailure> &failure = outcome.failure;
        if (!failure)
            continue;
        failures += fmt::format("- {}: {}", markdown_escaped(cell_key(outcome.cell), false),
                                markdown_escaped(failure->reason, false));
        // The stderr line is quoted in a code span and not escaped, because code spans show
        // entities literally. The reason is prose and takes the escaped form.
        if (!failure->stderr_line.empty())
            failures += ": " + code_span(failure->stderr_line);
        failures += "\n";
    }
    return failures.empty() ? "" : "\n## Failed cells\n\n" + failures;
}

} // namespace

std::string markdown_document(const SweepSummary &summary)
{
    std::string warnings;
    // context_list ends with a newline and writes its lines as bullets, so the warnings carry on
    // the same list. The text after them starts with a newline to close it.
    for (const std::string &warning : summary.context.warnings)
        warnings += "- Warning: " + markdown_escaped(warning) + "\n";
    return "# spritebench sweep\n\n" + context_list(summary.context) + warnings +
           "\nMAD % is the median absolute deviation as a share of the median; an outlier is a run "
           "more than three interquartile ranges beyond the quartiles. No run is dropped.\n\n" +
           markdown_table(summary) + probe_sections(summary) + failure_list(summary);
}

std::string terminal_tables(const SweepSummary &summary)
{
    std::string text = markdown_table(summary) + "\n";
    // Each part is computed once, in the condition, and its heading is printed only with it. The
    // profiles get no extra newline at the end, since native_profile_markdown already closes each
    // piece with a blank line.
    if (std::string calls = sdl_call_lines(summary); !calls.empty())
        text += "SDL calls, as shares of a frame's estimated cycles:\n" + calls + "\n";
    if (std::string modelled = cost_model_lines(summary); !modelled.empty())
        text += modelled + "\n";
    if (std::string profiles = native_profile_markdown(summary); !profiles.empty())
        text += "Where the time goes, as shares in percent:\n\n" + profiles;
    return text;
}

} // namespace sweep
