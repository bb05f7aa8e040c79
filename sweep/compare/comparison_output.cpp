// The comparison's table, Markdown and JSON.
#include "sweep/compare/comparison_output.h"

#include <algorithm>

#include <fmt/format.h>

#include "sweep/render/markdown_text.h"
#include "sweep/model/measures.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/text.h"

namespace sweep {

namespace {

using Row = std::vector<std::string>;

/*
 * The ratio of the medians, and the Hodges-Lehmann estimate that goes with
 * the interval: where runs fall in two clusters, the medians can pick
 * different ones and their ratio can lie outside the interval, so both are
 * shown.
 */
Row header_of(const Comparison &comparison)
{
    // The ten names stand in the order of row_of's fields and of the flags in numeric. The three
    // lists are matched by position only, so a column added or moved here must be added or moved
    // in the other two. A counted comparison names its interval differently because it spans the
    // ratios of the runs and claims no 95 % confidence.
    return {"configuration",
            "baseline",
            "candidate",
            "baseline " + comparison.measure,
            "candidate " + comparison.measure,
            "ratio",
            "estimate",
            comparison.counted ? "interval of the runs" : "95 % interval",
            "p",
            "verdict"};
}
// Columns aligned to the right: the numbers.
const std::vector<bool> numeric = {false, false, false, true, true, true, true, true, true, false};

// A median to the decimals its measure's row gives its tables.
std::string median_text(double median, int runs, int decimals)
{
    // A side without runs has no median; a dash keeps it from reading as a measured 0.
    if (runs <= 0)
        return "-";
    return fmt::format("{:.{}f}", median, decimals);
}

// Counts move by far less than a frame rate: ratios to one part in 10^5.
int ratio_decimals(const Comparison &comparison)
{
    // With three decimals a counted ratio of 0.99980 would print as 1.000 and the change would
    // vanish; five keep it visible.
    return comparison.counted ? 5 : 3;
}

// Fills the verdict column. The state comes first: a cell that was not compared shows its state
// and reason and no verdict at all. A compared cell shows its verdict, followed by a reason in
// brackets only when it has one.
std::string outcome_text(const ComparedCell &cell)
{
    if (cell.state != CellState::compared)
        return fmt::format("{} ({})", state_name(cell.state), cell.reason);
    if (!cell.reason.empty())
        return fmt::format("{} ({})", verdict_name(cell.verdict), cell.reason);
    return verdict_name(cell.verdict);
}

// Gives one cell as texts in header_of's order, with "-" for each figure that cannot be given. The
// texts are left unescaped, because comparison_table and comparison_markdown each escape them in
// their own way.
Row row_of(const ComparedCell &cell, const Comparison &comparison)
{
    // has_ratio governs the ratio, the estimate, the interval and the p. The medians depend on
    // their own side's runs instead, so a cell with runs on one side only still shows that side's
    // median.
    bool numbers = cell.has_ratio;
    int decimals = ratio_decimals(comparison);
    // Medians take the decimals of the measure, ratios those of ratio_decimals: the two are on
    // different scales.
    int places = compared_row(comparison).table_decimals;
    // An interval short of its confidence is not shown as one.
    bool interval = numbers && cell.interval.reaches_confidence;
    // The p has a condition of its own: a ratio can stand beside a p that is not finite, and that
    // p is shown as "-".
    return {
        cell.configuration,
        cell.baseline,
        cell.candidate,
        median_text(cell.baseline_median, cell.baseline_runs, places),
        median_text(cell.candidate_median, cell.candidate_runs, places),
        numbers ? fmt::format("{:.{}f}", cell.ratio, decimals) : "-",
        numbers ? fmt::format("{:.{}f}", cell.estimate, decimals) : "-",
        interval ? fmt::format("{:.{}f}-{:.{}f}", cell.interval.low, decimals, cell.interval.high, decimals) : "-",
        numbers && std::isfinite(cell.p_value) ? p_text(cell.p_value) : "-",
        outcome_text(cell),
    };
}

// The line above a compared cell's changes. Names come from the summaries:
// control bytes are written as \xHH.
std::string changes_heading(const ComparedCell &cell)
{
    return "\n" +
           escape_unprintable(fmt::format("{} -> {}: {}", cell.baseline, cell.candidate, cell.configuration)) +
           "\n";
}

// A change's figures: the change, then baseline -> candidate, in columns.
std::string change_columns(double baseline, double candidate)
{
    // The sign is printed for increases too: baseline 100.0 and candidate 112.5 start with +12.5,
    // a candidate that costs more. The fixed widths line the figures up from one change to the
    // next without a first pass over the list.
    return fmt::format("  {:>+14.1f}  {:>14.1f} -> {:<14.1f} ", candidate - baseline, baseline, candidate);
}

// Counted: per compared cell, the functions whose own cost changed most.
std::string function_changes_text(const Comparison &comparison)
{
    std::string text;
    for (const ComparedCell &cell : comparison.cells) {
        // A cell without changes gets no heading, so text stays empty exactly when no cell has a
        // change to show.
        if (cell.function_changes.empty())
            continue;
        text += changes_heading(cell);
        for (const FunctionChange &change : cell.function_changes)
            text += change_columns(change.baseline, change.candidate) +
                    escape_unprintable(change.function + " (" + change.library + ")") + "\n";
    }
    // The title is added only now that something is known to stand under it; otherwise the section
    // leaves no trace in the output.
    if (text.empty())
        return "";
    return "\nFunctions whose own cost changed most, in estimated cycles per frame (change, baseline -> "
           "candidate; 0 where a function is not among that side's top functions):\n" +
           text;
}

// Counted: per compared cell, the SDL calls whose cost changed most.
std::string sdl_call_changes_text(const Comparison &comparison)
{
    std::string text;
    for (const ComparedCell &cell : comparison.cells) {
        // Skipped before the heading is written, as in function_changes_text, so that the test for
        // an empty text below still tells whether there is a section.
        if (cell.sdl_call_changes.empty())
            continue;
        text += changes_heading(cell);
        // The numbers of calls are printed with {:g}, which drops trailing zeros: 3 calls read as
        // 3 and an average of 2.5 as 2.5.
        for (const SdlCallChange &change : cell.sdl_call_changes)
            text += change_columns(change.baseline, change.candidate) + escape_unprintable(change.function) +
                    fmt::format(" ({:g} -> {:g} calls)", change.baseline_calls, change.candidate_calls) + "\n";
    }
    if (text.empty())
        return "";
    return "\nSDL calls of the program whose cost changed most, in estimated cycles per frame with all they "
           "called (change, baseline -> candidate; 0 where that side does not call it):\n" +
           text;
}

/*
 * Per compared cell whose sides name SDL calls, each call's share of the
 * frame by the count and by native time, baseline -> candidate: where the
 * model's answer and the machine's part ways.
 */
std::string sdl_calls_text(const Comparison &comparison)
{
    // Shares are fractions, shown as percentages: 0.125 becomes "12.5 %". A missing share becomes
    // "-", which keeps it apart from a call measured at 0.0 %.
    auto share = [](const std::optional<double> &value) {
        return value ? fmt::format("{:.1f} %", 100.0 * *value) : std::string("-");
    };
    // Tracks over all cells whether any call has a native share on either side; one is enough to
    // show the whole section.
    bool native = false;
    std::string text;
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.sdl_calls.empty())
            continue;
        text += "\n" +
                escape_unprintable(
                    fmt::format("{} -> {}: {}", cell.baseline, cell.candidate, cell.configuration)) +
                "\n";
        for (const SdlCallShares &call : cell.sdl_calls) {
            // These are optionals, so the test is for presence and not for size: a native share of
            // 0.0 still counts as one.
            native = native || call.baseline_native || call.candidate_native;
            text += escape_unprintable(fmt::format("  {:<18} counted {:>7} -> {:<7}  native {:>7} -> {}",
                                                   call.function, share(call.baseline_counted),
                                                   share(call.candidate_counted), share(call.baseline_native),
                                                   share(call.candidate_native))) +
                    "\n";
        }
    }
    // Without a native share there is nothing to set the counted ones against, so the section is
    // dropped even though text holds lines.
    if (text.empty() || !native)
        return "";
    return "\nSDL calls' shares of the frame, by the count (estimated cycles) and by native time (perf's "
           "samples, --native-profile), baseline -> candidate:\n" +
           text;
}

// Counted across code paths with a fitted model: what its ratios are.
std::string modelled_heading(const Comparison &comparison)
{
    // Needs comparison.cost_model to be set. modelled_text returns early when it is not, and
    // comparison_markdown calls this only when some cell carries a modelled ratio.
    return "Native time a frame by the cost model " + cost_model_text(*comparison.cost_model) +
           ", beside the fixed formula's estimated cycles, for cells that run different code; both as speeds, "
           "baseline / candidate (below 1 costs more), and only the count's is judged:\n";
}

// Lists the cells that carry a modelled ratio, one line each, with the fixed formula's ratio at
// the end for comparison. It is empty without a cost model, and also when there is a model but no
// cell uses it.
std::string modelled_text(const Comparison &comparison)
{
    if (!comparison.cost_model)
        return "";
    std::string text;
    for (const ComparedCell &cell : comparison.cells) {
        if (!cell.modelled)
            continue;
        const ModelledRatio &m = *cell.modelled;
        // The times are kept in seconds and shown in microseconds: 0.0021 s prints as 2100.0.
        text += escape_unprintable(fmt::format("  {} -> {}: {}: {} {:.5f} ({:.1f} -> {:.1f} µs), fixed formula "
                                               "{:.5f}",
                                               cell.baseline, cell.candidate, cell.configuration,
                                               comparison.cost_model->name, m.ratio, 1e6 * m.baseline_seconds,
                                               1e6 * m.candidate_seconds, m.fixed_ratio)) +
                "\n";
    }
    return text.empty() ? "" : "\n" + escape_unprintable(modelled_heading(comparison)) + text;
}

// States the band or threshold the verdicts were judged against and where it came from. An
// unjudged counted comparison is handled first, because it has no band to quote; the later texts
// print noise_percent as a figure that was applied.
std::string noise_text(const Comparison &comparison)
{
    if (comparison.counted && !comparison.judged)
        return fmt::format("Noise band: none measured for {}; its cells are shown but not judged (--noise sets "
                           "a band).",
                           comparison.measure);
    if (comparison.counted)
        return fmt::format("Noise band: {} % ({}); a verdict is faster or slower only when the whole interval "
                           "lies beyond it, the same when the whole interval lies within it.",
                           comparison.noise_percent,
                           comparison.noise_default
                               ? fmt::format("the band of {}, from A/A counts", comparison.measure)
                               : std::string("given with --noise"));
    // paired is asked before within_one_sweep because a paired comparison is also within one
    // sweep; in the other order it would be described with the unpaired default.
    return fmt::format("Noise threshold: {} % ({}); a verdict is faster or slower only when the whole interval "
                       "lies beyond it, the same when the whole interval lies within it.",
                       comparison.noise_percent,
                       comparison.noise_default
                           ? (comparison.paired             ? "the default for paired comparisons within one sweep"
                              : comparison.within_one_sweep ? "the default for unpaired comparisons"
                                                            : "the default for separate sweeps")
                           : "given with --noise");
}

// Adds a sentence to noise_text when the drift rules out the verdict "the same". A drift of 2
// against a threshold of 2 already does, while a drift of 0 adds nothing even when the threshold
// is 0 as well.
std::string noise_line(const Comparison &comparison)
{
    // The drift widens each end by its factor: at or above the threshold no
    // interval can lie within it.
    std::string out_of_reach =
        comparison.drift_percent > 0.0 && comparison.drift_percent >= comparison.noise_percent
            ? fmt::format(" With the drift of {} % at or above the noise threshold no cell can be the same.",
                          comparison.drift_percent)
            : "";
    return noise_text(comparison) + out_of_reach;
}

// Describes how the ratios and their intervals were obtained. The cases are tried from the most
// specific to the most general, and the text for separate sweeps is what remains when none
// applies.
std::string method_line(const Comparison &comparison)
{
    // The sequential sentence goes after whichever description fits. The copy has it cleared, so
    // the inner call passes this branch and the recursion ends after one step; without the clear
    // it would never end.
    if (!comparison.sequential.empty()) {
        Comparison fixed = comparison;
        fixed.sequential.clear();
        return method_line(fixed) + " " + comparison.sequential;
    }
    // Asked before paired: a counted comparison gets this text however its runs were matched,
    // since the Hodges-Lehmann estimate and the p named in the other texts do not describe it.
    if (comparison.counted)
        return fmt::format("Counted under callgrind{}: {} per frame, the median of each cell's runs; ratio = "
                           "baseline / candidate (as a speed: below 1 costs more, is slower), the interval "
                           "spanning every ratio of a baseline run to a candidate run; counts need no p.",
                           comparison.within_one_sweep ? ", within one sweep by " + comparison.by
                                                       : ", separate sweeps",
                           comparison.measure);
    // Must stand before the test of within_one_sweep, which holds for paired comparisons too.
    if (comparison.paired)
        return fmt::format("Within one sweep by {}, paired by round: ratio of medians, and the Hodges-Lehmann "
                           "estimate, 95 % interval and signed-rank p of the per-round ratios.",
                           comparison.by);
    if (comparison.within_one_sweep)
        return fmt::format("Within one sweep by {}, unpaired: the sweep does not run the values of {} back to "
                           "back, so their runs are compared as separate samples: ratio of medians, the "
                           "Hodges-Lehmann estimate, 95 % interval and rank-sum p of the runs' ratios{}.",
                           comparison.by, comparison.by,
                           comparison.drift_percent > 0.0
                               ? fmt::format(", the interval widened by {} % on each side",
                                             comparison.drift_percent)
                               : "");
    return fmt::format(
        "Separate sweeps: ratio of medians, the Hodges-Lehmann estimate, 95 % interval and rank-sum "
        "p of the runs' ratios, the interval widened by {} % on each side for the drift between "
        "sweeps.",
        comparison.drift_percent);
}

// "slower overall: geometric mean 0.970 of 6 cells' estimates, 95 % interval 0.965-0.975".
std::string overall_text(const OverallLine &line)
{
    // With no cell behind it the line has no estimate or interval to print, so it says only how
    // many compared cells there were.
    if (line.cells == 0)
        return fmt::format("{} against {}: no overall line: none of its {} compared cell(s) has an interval",
                           line.candidate, line.baseline, line.of);
    // The wording follows the counts. With 6 cells and no rounds it reads "6 cell(s)' estimates",
    // with 8 rounds "6 cell(s) over 8 rounds". When cells is 4 and of is 6, "(of 6 compared; the
    // rest have no interval)" follows, so that a mean over part of the cells is not taken for one
    // over all of them.
    return fmt::format("{} against {}: {} overall: geometric mean {:.3f} of {} cell(s){}{}, 95 % interval "
                       "{:.3f}-{:.3f}{}",
                       line.candidate, line.baseline, verdict_name(line.verdict), line.estimate, line.cells,
                       line.rounds > 0 ? fmt::format(" over {} rounds", line.rounds) : std::string("' estimates"),
                       line.cells < line.of ? fmt::format(" (of {} compared; the rest have no interval)", line.of)
                                            : "",
                       line.interval.low, line.interval.high,
                       line.drift_percent > 0.0
                           ? fmt::format(", widened by the {} % drift of a whole sweep", line.drift_percent)
                           : std::string());
}

} // namespace

// Four decimals would turn 0.00004 into 0.0000, which reads as an impossible zero, so smaller
// values give the bound instead. The bound is strict: 0.0001 itself prints as 0.0001.
std::string p_text(double p)
{
    return p < 0.0001 ? "<0.0001" : fmt::format("{:.4f}", p);
}

// Which measure, when it is not the frame rate, and which way its ratios go.
std::string measure_line(const Comparison &comparison)
{
    // An empty text, without even a line break, lets the caller's output begin directly with the
    // method line.
    if (comparison.measure == frame_rate_measure().name)
        return "";
    return fmt::format("Measure: {}, run by run{}.\n", comparison.measure,
                       !compared_row(comparison).larger_is_better
                           ? "; less is better, so ratios are baseline / candidate and below 1 is "
                             "worse, as for frame rates"
                           : "");
}

// Builds the plain text that compare prints: the method and noise lines, the files' descriptions,
// the aligned table, the overall lines and then the detail sections. The warnings are left out
// because run_compare writes them to its error stream.
std::string comparison_table(const Comparison &comparison)
{
    std::string text = measure_line(comparison) + method_line(comparison) + "\n" + noise_line(comparison) + "\n";
    for (const std::string &description : comparison.descriptions)
        text += "  " + escape_unprintable(description) + "\n";
    text += "\n";

    // Names come from the summaries: control bytes are written as \xHH.
    Row header_row = header_of(comparison);
    // The header is a row like the others, so the widths measured below cover the column names as
    // well.
    std::vector<Row> rows = {header_row};
    for (const ComparedCell &cell : comparison.cells) {
        rows.push_back(row_of(cell, comparison));
        // Escaping has to come before the widths are measured: a control byte written as \xHH
        // grows from one character to four and would push its row out of line.
        for (std::string &field : rows.back())
            field = escape_unprintable(field);
    }
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const Row &row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const Row &row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            bool last = c + 1 == row.size();
            // Numbers are aligned to the right. The last column is left unpadded, since padding it
            // to the longest reason would only leave spaces at the ends of the lines.
            std::string cell = numeric[c] ? fmt::format("{:>{}}", row[c], widths[c])
                                          : (last ? row[c] : fmt::format("{:<{}}", row[c], widths[c]));
            line += (c ? "  " : "") + cell;
        }
        text += line + "\n";
    }
    if (!comparison.overall.empty())
        text += "\n";
    for (const OverallLine &line : comparison.overall)
        text += escape_unprintable(overall_text(line)) + "\n";
    // Each of these sections brings its own leading blank line and is empty when it has nothing to
    // say, so they can be joined without tests here.
    return text + modelled_text(comparison) + function_changes_text(comparison) +
           sdl_call_changes_text(comparison) + sdl_calls_text(comparison);
}

// Builds the Markdown page from the same header, rows and sentences as the table, escaped for
// Markdown instead of for a terminal. The modelled ratios become a table of their own, and the
// warnings are included because the file is read apart from the error stream. The changes of
// functions and SDL calls are not part of it.
std::string comparison_markdown(const Comparison &comparison)
{
    std::string text = "# Comparison\n\n" + measure_line(comparison) + method_line(comparison) + "\n" +
                       noise_line(comparison) + "\n\n";
    for (const std::string &description : comparison.descriptions)
        text += "- " + markdown_escaped(description) + "\n";
    text += "\n|";
    for (const std::string &name : header_of(comparison))
        text += " " + name + " |";
    text += "\n|";
    // Writes the rule under the header from the same flags that align the printed table; "---:"
    // aligns a column to the right.
    for (bool number : numeric)
        text += number ? " ---: |" : " --- |";
    text += "\n";
    for (const ComparedCell &cell : comparison.cells) {
        text += "|";
        for (const std::string &value : row_of(cell, comparison))
            text += " " + markdown_escaped(value) + " |";
        text += "\n";
    }
    if (!comparison.overall.empty())
        text += "\n";
    for (const OverallLine &line : comparison.overall)
        text += "- " + markdown_escaped(overall_text(line)) + "\n";
    // The rows are gathered first, so that the heading and the column names appear only when at
    // least one cell has a modelled ratio.
    std::string modelled;
    for (const ComparedCell &cell : comparison.cells)
        if (cell.modelled)
            modelled += fmt::format("| {} | {} | {} | {:.1f} | {:.1f} | {:.5f} | {:.5f} |\n",
                                    markdown_escaped(cell.baseline), markdown_escaped(cell.candidate),
                                    markdown_escaped(cell.configuration), 1e6 * cell.modelled->baseline_seconds,
                                    1e6 * cell.modelled->candidate_seconds, cell.modelled->ratio,
                                    cell.modelled->fixed_ratio);
    if (!modelled.empty())
        text += "\n" + markdown_escaped(modelled_heading(comparison), false) +
                "\n| baseline | candidate | configuration | baseline µs | candidate µs | " +
                markdown_escaped(comparison.cost_model->name) +
                " ratio | fixed formula ratio |\n| --- | --- | --- | ---: | ---: | ---: | ---: |\n" + modelled;
    if (!comparison.warnings.empty()) {
        text += "\nWarnings:\n\n";
        for (const std::string &warning : comparison.warnings)
            text += "- " + markdown_escaped(warning) + "\n";
    }
    return text;
}

// Gives the comparison as JSON with its numbers unrounded, unlike the table and the Markdown.
// Where those show "-", a null stands here, so a reader can tell a missing figure from a zero.
nlohmann::json comparison_json(const Comparison &comparison)
{
    // Made an array explicitly: a default nlohmann::json is null, and an empty list should be
    // written as [].
    nlohmann::json files = nlohmann::json::array();
    for (const auto &[label, path] : comparison.files)
        files.push_back({{"label", label}, {"path", path}});
    nlohmann::json cells = nlohmann::json::array();
    for (const ComparedCell &cell : comparison.cells) {
        // Without a ratio the figures derived from it have no meaning and are written as null. A p
        // that is not finite also ends up as null, because nlohmann::json writes such numbers that
        // way.
        auto number = [&](double value) { return cell.has_ratio ? nlohmann::json(value) : nlohmann::json(); };
        // The same condition as in row_of: an interval short of its confidence is withheld here
        // too, while the ratio and the estimate are still given.
        auto interval = [&](double value) {
            return cell.has_ratio && cell.interval.reaches_confidence ? nlohmann::json(value) : nlohmann::json();
        };
        // The verdict is written whatever the state, so a reader has to look at state before
        // relying on it. runs holds the baseline's count and then the candidate's; pairs is null
        // unless the comparison is paired.
        cells.push_back({
            {"configuration", cell.configuration},
            {"baseline", cell.baseline},
            {"candidate", cell.candidate},
            {"ratio", number(cell.ratio)},
            {"estimate", number(cell.estimate)},
            {"ci_low", interval(cell.interval.low)},
            {"ci_high", interval(cell.interval.high)},
            {"confidence", number(cell.confidence)},
            {"p", number(cell.p_value)},
            {"verdict", verdict_name(cell.verdict)},
            {"state", state_name(cell.state)},
            {"side", cell.side.empty() ? nlohmann::json() : nlohmann::json(cell.side)},
            {"reason", cell.reason},
            {"baseline_median", cell.baseline_runs > 0 ? nlohmann::json(cell.baseline_median) : nlohmann::json()},
            {"candidate_median",
             cell.candidate_runs > 0 ? nlohmann::json(cell.candidate_median) : nlohmann::json()},
            {"runs", {cell.baseline_runs, cell.candidate_runs}},
            {"pairs", comparison.paired ? nlohmann::json(cell.pairs) : nlohmann::json()},
        });
        // These keys exist only in counted comparisons. There, a cell without changes has empty
        // arrays and one without a modelled ratio has null, so the keys can be relied on once
        // counted is true.
        if (comparison.counted) {
            nlohmann::json changes = nlohmann::json::array();
            for (const FunctionChange &change : cell.function_changes)
                changes.push_back({{"function", change.function},
                                   {"library", change.library},
                                   {"baseline", change.baseline},
                                   {"candidate", change.candidate}});
            // cells.back() is the object pushed just above for this same cell, so these additions
            // must stay inside the loop and after the push.
            cells.back()["function_changes"] = changes;
            nlohmann::json calls = nlohmann::json::array();
            for (const SdlCallChange &change : cell.sdl_call_changes)
                calls.push_back({{"function", change.function},
                                 {"baseline", change.baseline},
                                 {"candidate", change.candidate},
                                 {"baseline_calls", change.baseline_calls},
                                 {"candidate_calls", change.candidate_calls}});
            cells.back()["sdl_call_changes"] = calls;
            cells.back()["modelled"] =
                cell.modelled ? nlohmann::json{{"baseline_us", 1e6 * cell.modelled->baseline_seconds},
                                               {"candidate_us", 1e6 * cell.modelled->candidate_seconds},
                                               {"ratio", cell.modelled->ratio},
                                               {"fixed_ratio", cell.modelled->fixed_ratio}}
                              : nlohmann::json();
        }
    }
    nlohmann::json overall = nlohmann::json::array();
    for (const OverallLine &line : comparison.overall) {
        // With no cell behind the line, the mean and the interval are null; the counts, the
        // verdict and the drift are still written.
        bool known = line.cells > 0;
        overall.push_back({
            {"baseline", line.baseline},
            {"candidate", line.candidate},
            {"cells", line.cells},
            {"compared", line.of},
            {"geometric_mean", known ? nlohmann::json(line.estimate) : nlohmann::json()},
            {"ci_low", known ? nlohmann::json(line.interval.low) : nlohmann::json()},
            {"ci_high", known ? nlohmann::json(line.interval.high) : nlohmann::json()},
            {"verdict", verdict_name(line.verdict)},
            {"rounds", line.rounds},
            {"drift_pct", line.drift_percent},
        });
    }
    // Starts as null and stays so without a cost model, which keeps the cost_model key in the
    // output either way.
    nlohmann::json model;
    if (comparison.cost_model) {
        const CostModelFacts &facts = *comparison.cost_model;
        model = {{"name", facts.name},
                 {"file", facts.file},
                 {"fitted", facts.fitted},
                 {"machine", facts.machine},
                 {"rms_pct", facts.rms_percent},
                 {"worst_pct", facts.worst_percent},
                 {"fixed_rms_pct", facts.fixed_rms_percent},
                 {"fixed_worst_pct", facts.fixed_worst_percent}};
    }
    // ratio_of tells the reader which way the division went; either way below 1 is worse. A rate
    // falling from 60 to 57 gives 57 / 60 = 0.95, and a cost rising from 100 to 125 gives 100 /
    // 125 = 0.8. noise_pct is null when nothing was judged, and mode tests paired first because a
    // paired comparison is also within one sweep.
    return {
        {"measure", comparison.measure},
        {"cost_model", model},
        {"ratio_of", compared_row(comparison).larger_is_better ? "candidate / baseline" : "baseline / candidate"},
        {"overall", overall},
        {"noise_pct", comparison.judged ? nlohmann::json(comparison.noise_percent) : nlohmann::json()},
        {"confidence", comparison.confidence},
        {"sequential", comparison.sequential.empty() ? nlohmann::json() : nlohmann::json(comparison.sequential)},
        {"drift_pct", comparison.drift_percent},
        {"mode", comparison.paired             ? "paired"
                 : comparison.within_one_sweep ? "unpaired"
                                               : "separate"},
        {"by", comparison.by.empty() ? nlohmann::json() : nlohmann::json(comparison.by)},
        {"counted", comparison.counted},
        {"files", files},
        {"warnings", comparison.warnings},
        {"cells", cells},
    };
}

} // namespace sweep
