// The comparison page: files, warnings, forest plot and table of cells.
#include "sweep/compare/html_compare.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "sweep/compare/comparison_output.h"
#include "sweep/judging/verdict.h"
#include "sweep/render/html_page.h"
#include "sweep/render/html_text.h"
#include "sweep/render/svg_plot.h"
#include "sweep/model/measures.h"
#include "sweep/outputs/markdown_output.h"

namespace sweep {

namespace {

// Renders a comparison as one HTML page. comparison_page joins strings of markup from the section
// functions, which all read the same const Comparison and keep nothing between calls; a section
// that is optional returns an empty string when it has nothing to show. The small predicates on a
// cell decide which numbers may be stated, so the lede, the plot and the table agree on what a
// cell has to say. The plot and the table of cells also share one grouping by candidate, made of
// pointers into the comparison, which must therefore outlive them.
const char *verdict_colour(Verdict verdict)
{
    switch (verdict) {
    case Verdict::faster:
        return "#1B7F3B";
    case Verdict::slower:
        return "#B00020";
    case Verdict::inconclusive:
        return "#9A5B00";
    // The switch has no default label, so a compiler can warn when a verdict is added without a
    // colour. The same verdict, and a value outside the enumerators, end at the grey below.
    case Verdict::same:
        break;
    }
    return "#555555";
}

// "+12.3%" for a ratio of 1.123.
std::string change_text(double ratio)
{
    // Catches infinity and NaN alike, so the page shows a dash where there is no percentage to
    // state.
    if (!std::isfinite(ratio))
        return "–";
    double percent = (ratio - 1.0) * 100.0;
    std::string text = format_fixed(percent, 1);
    // The sign is decided on the rounded text, not on percent: a ratio of 1.0004 is a change of
    // 0.04, which rounds to "0.0" and gets no plus. A negative change brings its own minus, so
    // 0.95 reads "-5.0%".
    return (text[0] != '-' && text != "0.0" ? "+" : "") + text + "%";
}

// The cell's figures as the comparison states them: none without a
// finite ratio, no interval short of its confidence.
bool has_figures(const ComparedCell &cell)
{
    return cell.has_ratio && std::isfinite(cell.ratio);
}

// Does not ask for a finite ratio, only for the flag, the confidence and two finite ends. One
// infinite end is enough to drop the interval, since both the bar and the table need a low and a
// high.
bool has_interval(const ComparedCell &cell)
{
    return cell.has_ratio && cell.interval.reaches_confidence && std::isfinite(cell.interval.low) &&
           std::isfinite(cell.interval.high);
}

std::string verdict_word(const ComparedCell &cell)
{
    // The verdict is used only for compared cells; for others the state takes its place. The word
    // is a key as well as text: lede counts by it and cells_section builds a class name from it,
    // so a renamed verdict or state has to be changed there too.
    return cell.state == CellState::compared ? verdict_name(cell.verdict) : state_name(cell.state);
}

bool plotted(const ComparedCell &cell)
{
    // A cell whose ratio is not finite stays off the plot even if its estimate is finite, since
    // has_figures looks at the ratio.
    return cell.state == CellState::compared && has_figures(cell);
}

// Counted bands are hundredths of a percent: they keep their digits.
std::string noise_band_text(const Comparison &comparison)
{
    // A counted band of 0.02 prints as ±0.02%; with one decimal it would read as ±0.0%, as if
    // there were no band.
    return "±" +
           (comparison.counted ? fmt::format("{}", comparison.noise_percent)
                               : format_fixed(comparison.noise_percent, 1)) +
           "%";
}

std::string lede(const Comparison &comparison)
{
    std::map<std::string, int> counts;
    for (const ComparedCell &cell : comparison.cells)
        ++counts[verdict_word(cell)];
    std::string text;
    // The list fixes the order of the words, where the map alone would give them alphabetically.
    // Three slower and two missing cells read "3 slower, 2 missing". A word that is absent here
    // would be counted but not shown, so the list must cover what verdict_word returns.
    for (const char *word : {"faster", "slower", "same", "inconclusive", "failed", "incomplete", "missing"}) {
        if (counts[word])
            text += (text.empty() ? "" : ", ") + fmt::format("{} {}", counts[word], word);
    }
    if (text.empty())
        text = "no cells";
    text += comparison.judged ? "; differences within " + noise_band_text(comparison) + " count as the same"
                              : "; no noise band measured for " + comparison.measure + ": shown, not judged";
    // The frame rate is the plain case and goes unnamed. Where less is better the ratio is turned
    // over, so that below 1 is worse for every measure: a baseline of 100 against a candidate of
    // 125 gives 0.8.
    if (comparison.measure != frame_rate_measure().name)
        text += "; measure " + comparison.measure +
                (!compared_row(comparison).larger_is_better
                     ? ", less is better: ratios are baseline / candidate, below 1 worse"
                     : "");
    // The whole sentence is escaped here in one go, so the pieces added above must be plain text,
    // not markup.
    return "<p class=\"lede\">" + html_escape(text) + "</p>\n";
}

// Within one summary (by an axis) the one file is just the summary; between
// summaries the first is the baseline. Drift only applies between sweeps.
std::string files_section(const Comparison &comparison)
{
    std::string out = "<section id=\"files\">\n<h2>What was compared</h2>\n";
    if (!comparison.files.empty()) {
        HtmlTable table{"files", {"Role", "Label", "Summary"}, {}, {}};
        for (size_t i = 0; i < comparison.files.size(); ++i) {
            // Without an axis only the position tells the baseline apart, so the order of
            // comparison.files matters: index 0 is the baseline and each later file a candidate.
            std::string role = !comparison.by.empty() ? "summary" : i == 0 ? "baseline" : "candidate";
            table.rows.push_back("<tr>" + td(role) + td(comparison.files[i].first) +
                                 td(comparison.files[i].second) + "</tr>");
        }
        out += table_html(table);
    }
    // Drift is stated only for runs that are neither paired nor from one sweep.
    bool separate = !comparison.paired && !comparison.within_one_sweep;
    // Counts do not vary with the machine: they need no pairing.
    std::string runs = "counted under callgrind, " +
                       std::string(comparison.within_one_sweep ? "within one sweep" : "separate sweeps") +
                       ": every run's count against every other side's";
    // Counted is tested before paired, so a counted comparison gets the callgrind wording whatever
    // the other flags say. The axis and the drift are passed as empty values when they do not
    // apply.
    out += facts_list({
        {"Runs", comparison.counted            ? runs
                 : comparison.paired           ? "paired by round within one sweep"
                 : comparison.within_one_sweep ? "unpaired within one sweep (its values did not run back to back)"
                                               : "separate sweeps"},
        {"Compared along", comparison.by},
        {comparison.counted ? "Noise band" : "Noise threshold",
         comparison.judged ? noise_band_text(comparison) : "none measured: shown, not judged"},
        {"Drift between sweeps",
         separate ? "±" + format_fixed(comparison.drift_percent, 1) + "%, added to each interval" : ""},
    });
    return out + "</section>\n";
}

std::string warnings_section(const Comparison &comparison)
{
    if (comparison.warnings.empty())
        return "";
    std::string out = "<section id=\"warnings\">\n<h2>Warnings</h2>\n<ul class=\"warnings\">";
    for (const std::string &warning : comparison.warnings)
        out += "<li>" + html_escape(warning) + "</li>";
    return out + "</ul>\n</section>\n";
}

// The candidates in the order they first appear, each with its cells.
std::vector<std::pair<std::string, std::vector<const ComparedCell *>>> by_candidate(const Comparison &comparison)
{
    // A vector searched in turn keeps the order of first appearance, which a map would replace by
    // sorting: cells of b, a, b give b with two cells, then a with one. The groups point into
    // comparison.cells, so they hold only as long as that vector is neither destroyed nor resized.
    // A group is made only when there is a cell to put in it, so none is empty, which
    // cells_section relies on when it reads cells.front().
    std::vector<std::pair<std::string, std::vector<const ComparedCell *>>> groups;
    for (const ComparedCell &cell : comparison.cells) {
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &group) { return group.first == cell.candidate; });
        if (found == groups.end()) {
            groups.push_back({cell.candidate, {}});
            // push_back may move the groups and invalidate the iterator, so it is taken again from
            // the new end.
            found = groups.end() - 1;
        }
        found->second.push_back(&cell);
    }
    return groups;
}

// Gives the first line that matches the candidate, as a pointer into comparison.overall, or
// nullptr when there is none. Both callers test for nullptr, and for a line that covers no cells,
// before they read the estimate.
const OverallLine *overall_of(const Comparison &comparison, const std::string &candidate)
{
    for (const OverallLine &line : comparison.overall)
        if (line.candidate == candidate)
            return &line;
    return nullptr;
}

// Grouped by candidate, each group led by its overall line; the point of
// each row is the estimate its interval belongs to.
std::string forest_section(const Comparison &comparison)
{
    std::vector<ForestRow> rows;
    // Becomes true once a plotted cell has an interval and then selects the wording of the caption
    // and title. Overall lines do not set it, although they are drawn with their own intervals.
    bool intervals = false;
    for (const auto &[candidate, cells] : by_candidate(comparison)) {
        const OverallLine *overall = overall_of(comparison, candidate);
        if (overall && overall->cells > 0)
            rows.push_back({candidate + ": overall (geometric mean of " + std::to_string(overall->cells) + ")",
                            overall->estimate, overall->interval.low, overall->interval.high,
                            verdict_colour(overall->verdict),
                            std::string(verdict_name(overall->verdict)) + " " + change_text(overall->estimate)});
        for (const ComparedCell *cell : cells) {
            if (!plotted(*cell))
                continue;
            bool interval = has_interval(*cell);
            intervals = intervals || interval;
            // The estimate is preferred because the interval belongs to it. Without a positive,
            // finite one the ratio of the medians stands in, which plotted has already found
            // finite. A cell without an interval gets the point as both ends, so its bar has no
            // length: an estimate of 0 with a ratio of 0.97 gives 0.97 three times.
            double point = std::isfinite(cell->estimate) && cell->estimate > 0.0 ? cell->estimate : cell->ratio;
            rows.push_back({candidate + ": " + cell->configuration, point, interval ? cell->interval.low : point,
                            interval ? cell->interval.high : point, verdict_colour(cell->verdict),
                            std::string(verdict_name(cell->verdict)) + " " + change_text(point)});
        }
    }
    std::string out = "<section id=\"ratios\">\n<h2>Ratios</h2>\n";
    if (rows.empty())
        return out + "<p>No cell could be compared.</p>\n</section>\n";
    double noise_pct = comparison.noise_percent;
    // One flag governs both the band and its mention in the caption. A noise that is zero,
    // negative or not finite passes 0.0 to forest_svg and leaves the phrase out, so the text does
    // not describe a band that was not asked for.
    bool band = std::isfinite(noise_pct) && noise_pct > 0.0;
    // A counted ratio is the baseline's count over the candidate's, a speed.
    std::string ratio = comparison.counted
                            ? "the baseline's " + comparison.measure + " a frame over the candidate's (as a speed)"
                            : "the candidate's frame rate over the baseline's";
    // This stays plain text until html_escape at the return, so the measure's name goes in as it
    // is. The closing sentence holds for both kinds of ratio because each is a speed: 200 cycles
    // over 250 is 0.8, and so is 40 frames a second over 50.
    std::string caption =
        std::string("Each row is a candidate's cell, labelled candidate: configuration, the "
                    "rows of a candidate after its overall line (the geometric mean of its "
                    "cells' estimates): the diamond is the estimate of ") +
        ratio +
        (intervals ? comparison.counted ? ", the bar the span of every baseline run's ratio to every candidate run"
                                        : ", the bar its confidence interval"
                   : " (the comparison gives no intervals)") +
        (band ? ", the shaded band the noise within which a difference counts as none" : "") +
        ", and the dashed line no change. Below 1 the candidate is slower.";
    std::string title = comparison.counted ? "Baseline / candidate " + comparison.measure + " a frame"
                                           : "Candidate / baseline frame rate";
    if (intervals)
        title += comparison.counted ? ", with the span of run against run" : ", with confidence intervals";
    return out +
           plot_figure(forest_svg(rows, band ? noise_pct : 0.0, title,
                                  comparison.counted ? "baseline / candidate " + comparison.measure
                                                     : "candidate / baseline frame rate"),
                       html_escape(caption)) +
           "</section>\n";
}

// A measure's name as a header, escaped and free to break after each
// underscore, so that "estimated_cycles" does not widen its column.
std::string header_name(const std::string &measure)
{
    // Escaping comes first, because a break tag inserted earlier would be escaped with the rest.
    // The result is markup and must not be escaped again.
    std::string out;
    for (char c : html_escape(measure))
        out += c == '_' ? std::string("_<wbr>") : std::string(1, c);
    return out;
}

// The candidate first, so that it stays in view on a narrow screen, then
// the configuration and the verdict, then the figures it rests on: the
// estimate and its interval, the ratio of the medians beside them; the
// interval and reason columns only when some cell has one. Rows go in
// groups by candidate, each under a heading with its overall line.
std::string cells_section(const Comparison &comparison)
{
    // Both flags have to be known before the first row is built, since they decide which columns
    // exist. Each row below must add its cells in the order of the header and under the same two
    // conditions, or its figures land under the wrong headings.
    bool intervals = false, reasons = false;
    for (const ComparedCell &cell : comparison.cells) {
        intervals = intervals || has_interval(cell);
        reasons = reasons || !cell.reason.empty();
    }
    HtmlTable table{"comparison-table",
                    {"Candidate", "Configuration", "Verdict", "Estimate", "Change"},
                    {false, false, false, true, true},
                    {}};
    if (intervals) {
        // The header and numeric lists grow in step, one flag per column. With both optional
        // columns the table has 5 + 1 + 5 + 2 = 13.
        table.header.push_back("Interval");
        table.numeric.push_back(true);
    }
    for (const std::string &name :
         {std::string("Ratio of medians"), std::string("p"), "Baseline " + header_name(comparison.measure),
          "Candidate " + header_name(comparison.measure), std::string("Runs")}) {
        table.header.push_back(name);
        table.numeric.push_back(true);
    }
    // Counts move by far less than a frame rate: ratios to one part in 10^5.
    const int ratio_places = comparison.counted ? 5 : 3;
    for (const char *name : {"Baseline", "Reason"}) {
        // The name is wrapped in a std::string so that the text is compared, not two pointers.
        if (std::string(name) == "Reason" && !reasons)
            continue;
        table.header.push_back(name);
        table.numeric.push_back(false);
    }
    // The known flag covers values that are finite but mean nothing, such as the median of a side
    // with no runs. Unknown, infinite and NaN values all become a dash.
    auto figure = [](bool known, double value, int places) {
        return known && std::isfinite(value) ? format_fixed(value, places) : "–";
    };
    int decimals = compared_row(comparison).table_decimals;
    for (const auto &[candidate, cells] : by_candidate(comparison)) {
        const OverallLine *overall = overall_of(comparison, candidate);
        // The heading names the baseline of the group's first cell only. Each row also states its
        // own, which matters where the cells of one candidate have different baselines.
        std::string heading = candidate + " against " + cells.front()->baseline;
        if (overall && overall->cells > 0)
            heading += ": " + std::string(verdict_name(overall->verdict)) + " overall, geometric mean " +
                       format_fixed(overall->estimate, 3) + " (" + change_text(overall->estimate) + ") of " +
                       std::to_string(overall->cells) + " cell(s), interval " +
                       format_fixed(overall->interval.low, 3) + " – " + format_fixed(overall->interval.high, 3);
        // The span is read from the header, so all columns must have been added by now for the
        // heading to cover the full width.
        table.rows.push_back("<tr class=\"group\" data-candidate=\"" + html_escape(candidate) +
                             "\"><th scope=\"rowgroup\" colspan=\"" + std::to_string(table.header.size()) + "\">" +
                             html_escape(heading) + "</th></tr>");
        for (const ComparedCell *cell_pointer : cells) {
            const ComparedCell &cell = *cell_pointer;
            bool figures = has_figures(cell);
            // Unlike the plot, the table does not put the ratio in place of an unusable estimate.
            // The ratio has its own column, so here the estimate and change show dashes while the
            // ratio is still printed.
            bool estimate = figures && std::isfinite(cell.estimate) && cell.estimate > 0.0;
            std::string word = verdict_word(cell);
            std::string row = "<tr data-state=\"" + html_escape(state_name(cell.state)) + "\">" +
                              td(cell.candidate) + td(cell.configuration) + "<td class=\"verdict-" +
                              html_escape(word) + "\">" + html_escape(word) + "</td>" +
                              td(figure(estimate, cell.estimate, ratio_places), true) +
                              td(estimate ? change_text(cell.estimate) : "–", true);
            // The column exists as soon as one cell has an interval, so a cell without one must
            // still add a dash to keep the later figures in their columns.
            if (intervals)
                row += td(has_interval(cell) ? figure(true, cell.interval.low, ratio_places) + " – " +
                                                   figure(true, cell.interval.high, ratio_places)
                                             : "–",
                          true);
            // These figures depend on different conditions. The p-value asks for has_ratio and not
            // for a finite ratio, so it can stand beside a dash. Each median asks only for runs on
            // its own side, so a cell that could not be compared still shows the side that ran.
            row += td(figure(figures, cell.ratio, ratio_places), true) +
                   td(cell.has_ratio && std::isfinite(cell.p_value) ? p_text(cell.p_value) : "–", true) +
                   td(figure(cell.baseline_runs > 0, cell.baseline_median, decimals), true) +
                   td(figure(cell.candidate_runs > 0, cell.candidate_median, decimals), true) +
                   td(fmt::format("{} / {}", cell.baseline_runs, cell.candidate_runs), true) + td(cell.baseline);
            if (reasons)
                row += "<td class=\"wrap\">" + html_escape(cell.reason) + "</td>";
            table.rows.push_back(row + "</tr>");
        }
    }
    return "<section id=\"cells\">\n<h2>Cells</h2>\n" + table_html(table) + "</section>\n";
}

/*
 * Counted comparisons: per compared cell, the functions whose own cost
 * changed most, in estimated cycles per frame, each side's figure beside
 * the change.
 */
std::string changes_section(const Comparison &comparison)
{
    // Changes are candidate minus baseline with the sign always printed: 1200 cycles against 1000
    // read "+200". Plus therefore means more cost here, while in the ratios above 1 is the better
    // side.
    HtmlTable table{"function-changes-table",
                    {"Candidate", "Configuration", "Function", "Library", "Change", "Baseline", "Candidate"},
                    {false, false, false, false, true, true, true},
                    {}};
    // The state is not tested: a cell with no function changes simply adds no row.
    for (const ComparedCell &cell : comparison.cells)
        for (const FunctionChange &change : cell.function_changes)
            table.rows.push_back("<tr>" + td(cell.candidate) + td(cell.configuration) + td(change.function) +
                                 td(change.library) +
                                 td(fmt::format("{:+.0f}", change.candidate - change.baseline), true) +
                                 td(fmt::format("{:.0f}", change.baseline), true) +
                                 td(fmt::format("{:.0f}", change.candidate), true) + "</tr>");
    HtmlTable calls{"sdl-call-changes-table",
                    {"Candidate", "Configuration", "SDL call", "Change", "Baseline", "Candidate", "Calls"},
                    {false, false, false, true, true, true, true},
                    {}};
    // Costs are rounded to whole cycles, but calls per frame can be fractions, so they use the
    // general format: 2.5 against 3 reads "2.5 / 3".
    for (const ComparedCell &cell : comparison.cells)
        for (const SdlCallChange &change : cell.sdl_call_changes)
            calls.rows.push_back(
                "<tr>" + td(cell.candidate) + td(cell.configuration) + td(change.function) +
                td(fmt::format("{:+.0f}", change.candidate - change.baseline), true) +
                td(fmt::format("{:.0f}", change.baseline), true) +
                td(fmt::format("{:.0f}", change.candidate), true) +
                td(fmt::format("{:g} / {:g}", change.baseline_calls, change.candidate_calls), true) + "</tr>");
    // Built ahead of the returns below because two of the outcomes use it. Without rows it is
    // empty, so neither its introduction nor an empty table appears.
    std::string calls_html =
        calls.rows.empty()
            ? std::string()
            : "<p>The SDL calls of the program whose cost changed most, in estimated cycles per frame with all "
              "they called, and the calls per frame on each side.</p>\n" +
                  table_html(calls);
    if (table.rows.empty() && calls.rows.empty())
        return "";
    // With SDL calls alone the section keeps its heading but leaves out the paragraph and table on
    // functions, which would have nothing under them.
    if (table.rows.empty())
        return "<section id=\"function-changes\">\n<h2>Where the cost changed</h2>\n" + calls_html +
               "</section>\n";
    return "<section id=\"function-changes\">\n<h2>Where the cost changed</h2>\n<p>Per compared cell, the "
           "functions whose own cost changed most, in estimated cycles per frame; 0 where a function is not among "
           "that side's top functions.</p>\n" +
           table_html(table) + calls_html + "</section>\n";
}

/*
 * Counted across code paths with a fitted cost model: each pair's modelled
 * native time and ratio beside the fixed formula's.
 */
std::string cost_model_section(const Comparison &comparison)
{
    if (!comparison.cost_model)
        return "";
    // This refers into the cost model, so the test above must come first.
    const std::string &name = comparison.cost_model->name;
    HtmlTable table{"cost-model-table",
                    {"Baseline", "Candidate", "Configuration", "Baseline µs", "Candidate µs", name + " ratio",
                     "Fixed formula ratio"},
                    {false, false, false, true, true, true, true},
                    {}};
    // Only cells with modelled figures get a row. Times are held in seconds and shown in
    // microseconds, so 0.002 becomes 2000.0.
    for (const ComparedCell &cell : comparison.cells)
        if (cell.modelled)
            table.rows.push_back("<tr>" + td(cell.baseline) + td(cell.candidate) + td(cell.configuration) +
                                 td(format_fixed(1e6 * cell.modelled->baseline_seconds, 1), true) +
                                 td(format_fixed(1e6 * cell.modelled->candidate_seconds, 1), true) +
                                 td(format_fixed(cell.modelled->ratio, 5), true) +
                                 td(format_fixed(cell.modelled->fixed_ratio, 5), true) + "</tr>");
    // A model can be present while no cell has figures from it; the section is then left out.
    if (table.rows.empty())
        return "";
    return "<section id=\"cost-model\">\n<h2>The fitted model beside the count</h2>\n<p>These cells run "
           "different code, so a count's ratio is a model's answer. Native time a frame by the cost model " +
           html_escape(cost_model_text(*comparison.cost_model)) +
           ", beside the fixed formula's ratio of estimated cycles; both as speeds, baseline / candidate (below "
           "1 costs more). The verdicts above judge the count alone.</p>\n" +
           table_html(table) + "</section>\n";
}

/*
 * Per compared cell, its SDL calls' shares of the frame on each side by the
 * count and by native time, where a side was sampled (--native-profile).
 */
std::string sdl_calls_section(const Comparison &comparison)
{
    HtmlTable table{"sdl-calls-table",
                    {"Candidate", "Configuration", "SDL call", "Counted: baseline %", "Counted: candidate %",
                     "Native: baseline %", "Native: candidate %"},
                    {false, false, false, true, true, true, true},
                    {}};
    // Shares are fractions, so 0.256 prints as 25.6. A missing value becomes a dash and not 0.0,
    // so that a side without a measurement is not read as a call that cost nothing.
    auto share = [](const std::optional<double> &value) {
        return value ? format_fixed(100.0 * *value, 1) : std::string("–");
    };
    bool native = false;
    for (const ComparedCell &cell : comparison.cells)
        for (const SdlCallShares &call : cell.sdl_calls) {
            // This tests whether a native share is present, not its size, so a share of exactly 0
            // still counts as sampled.
            native = native || call.baseline_native || call.candidate_native;
            table.rows.push_back("<tr>" + td(cell.candidate) + td(cell.configuration) + td(call.function) +
                                 td(share(call.baseline_counted), true) + td(share(call.candidate_counted), true) +
                                 td(share(call.baseline_native), true) + td(share(call.candidate_native), true) +
                                 "</tr>");
        }
    // Counted shares alone do not justify the section, which exists to set the two beside each
    // other. One native figure in one cell is enough to keep all the rows, including those of
    // cells that have none.
    if (!native)
        return "";
    return "<section id=\"sdl-calls\">\n<h2>Where the frame goes, counted and native</h2>\n<p>Per compared "
           "cell, each SDL call's share of the frame with all it ran: by the count, of the frame's estimated "
           "cycles, and natively, of a sampled run's time (--native-profile). Where the two part ways, the "
           "count's ratio is the model's answer, not the machine's.</p>\n" +
           table_html(table) + "</section>\n";
}

} // namespace

std::string comparison_page(const Comparison &comparison)
{
    std::string body = "<header><h1>spritebench comparison</h1>\n" + lede(comparison) + "</header>\n";
    body += warnings_section(comparison);
    body += forest_section(comparison);
    body += cells_section(comparison);
    // This has to follow the table of cells, because its text speaks of the verdicts above. It and
    // the next two sections may be empty strings, which leave no gap in the page.
    body += cost_model_section(comparison);
    body += changes_section(comparison);
    body += sdl_calls_section(comparison);
    body += files_section(comparison);
    body += "<footer>Written by spritebench-sweep compare.</footer>";
    return html_document("spritebench comparison", body);
}

} // namespace sweep
