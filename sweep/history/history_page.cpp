// Writing the history page and its trend plots.
#include "sweep/history/history_page.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/render/html_page.h"
#include "sweep/render/html_text.h"
#include "sweep/render/plot_layout.h"
#include "sweep/render/svg_plot.h"

namespace sweep {

namespace {

// Builds the history report as one HTML document, with tables made as strings and an SVG plot for
// each series drawn. The change points, segments and gate verdicts arrive already worked out in
// the view; the code here picks, words and places them. Two kinds of index run through it: change
// points and segments index a series' own points, while each point's entry, like a step's, indexes
// view.entries. Entry numbers are zero-based in the data and printed from one, so the tables, axis
// labels and captions agree.
const char *const point_colour = "#0072b2";
const char *const step_colour = "#b00020";
const char *const level_colour = "#e69f00";

// An entry without a commit id still gets words to show, so callers can put the result straight
// into a sentence or a table cell.
std::string commit_of(const StoredEntry &entry)
{
    return entry.commit.id.empty() ? "no commit" : short_commit(entry.commit.id);
}

// A step's row: the figures of its first measure (the gated one where it
// moved), the other measures that moved with it named in its cell.
std::string change_row(const HistoryView &view, const Step &step)
{
    // Needs at least one move in the step. The first move supplies every figure of the row; the
    // rest appear only as a name and a percentage under the measure.
    const Series &series = step.moves.front().first->series;
    const ChangePoint &change = *step.moves.front().second;
    std::string measure = html_escape(series.measure);
    if (step.moves.size() > 1) {
        std::string also;
        for (size_t i = 1; i < step.moves.size(); ++i) {
            const Series &other = step.moves[i].first->series;
            also += (also.empty() ? "" : ", ") + other.measure + " " +
                    percent_text(step.moves[i].second->step, other.counted);
        }
        // The joined names are escaped here and the tags added around them, which is why the
        // finished cell is later put into the row as it stands instead of being passed through td.
        measure += "<br><small>" + html_escape("with " + also) + "</small>";
    }
    // The entry before is found through the series and not as step.entry - 1, since a series need
    // not have a point in each entry. With change.point 5 it is the entry of point 4, the last one
    // at the old level. A change point at index 0 would have nothing before it.
    const StoredEntry &after = view.entries[step.entry];
    const StoredEntry &before = view.entries[series.points[change.point - 1].entry];
    // The sign alone does not tell: -3 % is slower for a frame rate, where larger is better, and
    // faster for a cycle count.
    bool worse = series.larger_is_better ? change.step < 0.0 : change.step > 0.0;
    std::string verdict = worse ? "slower" : "faster";
    std::string interval = percent_text(change.low, series.counted) + " to " +
                           percent_text(change.high, series.counted);
    if (!change.interval_reached)
        interval += " (few entries)";
    // The verdict is both part of the CSS class and the result of the direction test, so its two
    // words must match class names in the page's style. Counted series show "exact" in place of a
    // p-value.
    return "<tr>" + td(std::to_string(step.entry + 1), true) + td(entry_date(after)) + td(series.cell) + "<td>" +
           measure + "</td><td class=\"num verdict-" + verdict + "\">" +
           html_escape(percent_text(change.step, series.counted)) + "</td>" + td(interval, true) +
           td(value_text_of(change.before, series.counted), true) +
           td(value_text_of(change.after, series.counted), true) + td(commit_of(before)) + td(commit_of(after)) +
           td(series.counted ? "exact" : fmt::format("{:.3f}", change.p_value), true) + "</tr>";
}

// What the gate says of one cell's newest entry, in a word or a few, and
// the class of its colour.
std::pair<std::string, std::string> gate_state(const HistoryView &view, const GateCell &cell)
{
    auto at = [&](std::size_t entry) { return commit_of(view.entries[entry]); };
    // The order of these tests decides the wording, as several flags may be set on one cell and
    // the first match wins. An unaccepted step is reported ahead of everything else, and a
    // confirmed one ahead of plain slower, so that the commit of the step is named where there is
    // one.
    if (cell.unaccepted)
        return cell.slower ? std::make_pair("unaccepted step at " + at(cell.level_step_entry), "slower")
                           : std::make_pair("back near the level before " + at(cell.level_step_entry), "same");
    if (cell.confirmed)
        return {"confirmed: the step is at " + at(cell.step_entry), "slower"};
    if (cell.slower)
        return {"slower", "slower"};
    if (cell.suspect)
        return {"suspect: the next entry confirms or clears it", "inconclusive"};
    if (cell.cleared)
        return {"cleared: " + at(cell.step_entry) + " was a slow sweep", "same"};
    if (cell.accepted_level)
        return {"passed, against the level accepted at " + at(cell.accepted_entry), "same"};
    // Both wordings name the entry where the present level began; they differ in whether that
    // level was accepted or follows a short one.
    if (cell.level_after_slowdown)
        return {std::string(cell.level_step_accepted ? "passed, against the level accepted at "
                                                     : "passed, against the level after a short one since ") +
                    at(cell.level_step_entry),
                "same"};
    return {"passed", "same"};
}

std::string gate_section(const HistoryView &view)
{
    std::string body = "<h2>The gate at the newest entry</h2>\n";
    // Returning here also leaves out the table of acceptances, and keeps the text below, which
    // reads the newest entry, from being built when nothing was judged.
    if (view.gate.judged.empty())
        return body + "<p>Nothing judged: no series of the newest entry has enough entries before it.</p>\n";
    HtmlTable table;
    table.id = "gate";
    table.header = {"Cell", "Measure", "State", "Newest", "Level", "Entries", "Change"};
    // One flag per header column, in the same order; a column added to the header needs its flag
    // here and its cell in the rows below.
    table.numeric = {false, false, false, true, true, true, true};
    for (const GateCell &cell : view.gate.judged) {
        auto [state, kind] = gate_state(view, cell);
        // The segment is a half-open, zero-based range, so only its beginning is raised by one: 4
        // and 9 print as "5 to 9", both ends included.
        table.rows.push_back("<tr>" + td(cell.cell) + td(cell.measure) + "<td class=\"verdict-" + kind + "\">" +
                             html_escape(state) + "</td>" + td(value_text_of(cell.newest, cell.counted), true) +
                             td(value_text_of(cell.level, cell.counted), true) +
                             td(fmt::format("{} to {}", cell.segment_begin + 1, cell.segment_end), true) +
                             td(percent_text(cell.change, cell.counted), true) + "</tr>");
    }
    body += table_html(table);
    body += "<p>" +
            html_escape(fmt::format(
                "As history check --fail-if-slower {} judges the newest entry ({}): each cell against the level "
                "of the entries named. A raw frame rate low but within a slow sweep is suspect, and the next "
                "entry confirms or clears it. A slowdown beyond the threshold becomes the level only once "
                "accepted (history accept COMMIT); until then the newest entry is judged against the level "
                "before it.",
                view.gate_percent, commit_of(view.entries.back()))) +
            "</p>\n";
    if (view.acceptances.empty())
        return body;
    HtmlTable accepted;
    accepted.id = "accepted";
    accepted.header = {"Commit", "Cells", "Measure", "Accepted"};
    accepted.numeric = {false, false, false, false};
    // An acceptance with an empty pattern or measure is not limited by it, and the table says so
    // in words instead of leaving the cell blank.
    for (const Acceptance &acceptance : view.acceptances)
        accepted.rows.push_back("<tr>" + td(short_commit(acceptance.commit)) +
                                td(acceptance.cell_pattern.empty() ? "every cell" : acceptance.cell_pattern) +
                                td(acceptance.measure.empty() ? "every measure" : acceptance.measure) +
                                td(acceptance.accepted) + "</tr>");
    return body + "<h3>Steps accepted as the level</h3>\n" + table_html(accepted);
}

} // namespace

// The marks a trend plot draws at the most, about one per two pixels.
constexpr size_t most_marks = 300;

std::string trend_svg(const HistoryView &view, const AnalysedSeries &analysed, const std::string &title)
{
    const Series &series = analysed.series;
    // Leaves a plotting area of 620 by 202 inside the margins, which hold the title, the tick
    // labels and the axis names.
    const double width = 720, height = 280, left = 84, right = 16, top = 34, bottom = 44;
    double plot_width = width - left - right, plot_height = height - top - bottom;
    // The series must have at least one point.
    double low = series.points.front().low, high = series.points.front().high;
    // The value is taken in besides the ends of its interval, so a marker stays on the scale even
    // where it lies outside them.
    for (const SeriesPoint &point : series.points) {
        low = std::min({low, point.low, point.value});
        high = std::max({high, point.high, point.value});
    }
    // A series whose values are all equal has no height to scale by. It is widened by a thousandth
    // of its value each way, 5000 becoming 4995 to 5005, and by 1e-9 at the least, which covers a
    // series of zeros.
    if (!(high > low)) {
        double pad = std::max(std::fabs(high) * 0.001, 1e-9);
        low -= pad;
        high += pad;
    }
    Scale y = fit_scale(low, high, false);
    size_t entries = std::max<size_t>(view.entries.size(), 1);
    // The first and last entries stand clear of the frame, level lines and all.
    const double inset = 12;
    // Positions follow the entry's place in the whole store, not in the series, so plots of one
    // page line up. With 11 entries, entry 0 falls at 96, entry 5 at 394 and entry 10 at 692. A
    // single entry goes in the middle, as entries - 1 would divide by zero. The argument is a
    // double because thinned marks can fall between two entries.
    auto x_of = [&](double entry) {
        return left + (entries == 1 ? plot_width / 2
                                    : inset + (plot_width - 2 * inset) * entry / static_cast<double>(entries - 1));
    };
    // SVG counts y downwards, hence the reversal: fraction 0 lies at 236, the bottom of the frame,
    // and fraction 1 at 34, its top.
    auto y_of = [&](double value) { return top + plot_height * (1.0 - y.fraction(value)); };

    SvgDrawing svg(width, height, title);
    for (double tick : y.ticks) {
        svg.line(left, y_of(tick), left + plot_width, y_of(tick), "class=\"grid\"");
        svg.text(left - 6, y_of(tick) + 4, tick_label(tick), "class=\"tick\" text-anchor=\"end\"");
    }
    // Rounded up, so there are at most ten labels: 25 entries give a label at every third, from 1
    // to 25.
    size_t every = std::max<size_t>(1, (entries + 9) / 10);
    for (size_t i = 0; i < entries; i += every)
        svg.text(x_of(static_cast<double>(i)), top + plot_height + 16, std::to_string(i + 1),
                 "class=\"tick\" text-anchor=\"middle\"");
    svg.text(left + plot_width / 2, height - 8, "entry, in commit order", "text-anchor=\"middle\"");
    // The text is turned about its own anchor, so the centre of the rotation must equal the
    // position given to it.
    svg.text(14, top + plot_height / 2, series.measure,
             fmt::format("text-anchor=\"middle\" transform=\"rotate(-90 14 {})\"",
                         svg_coordinate(top + plot_height / 2)));
    svg.rect(left, top, plot_width, plot_height, "class=\"frame\"");
    // Drawn before the points, so that the marks lie over the level lines. A segment's end is one
    // past its last point. The three pixels added at either side keep a segment of a single point
    // visible as a short line.
    for (const Segment &segment : analysed.detection.segments) {
        double from = x_of(static_cast<double>(series.points[segment.begin].entry));
        double to = x_of(static_cast<double>(series.points[segment.end - 1].entry));
        svg.line(from - 3, y_of(segment.level), to + 3, y_of(segment.level),
                 fmt::format("stroke=\"{}\" stroke-width=\"2\"", level_colour));
    }
    // The interval goes down first and the marker over it. Single points and thinned groups both
    // come through here, so they look alike.
    auto draw_point = [&](double entry, double value, double point_low, double point_high) {
        double x = x_of(entry);
        svg.line(x, y_of(point_low), x, y_of(point_high),
                 fmt::format("stroke=\"{}\" stroke-width=\"1\"", point_colour));
        svg.marker(Marker::circle, x, y_of(value), 2.8, point_colour, true);
    };
    // A long series is thinned to a mark per few entries (their median, the
    // widest of their intervals); the points around change points and the
    // outliers are drawn as they are.
    size_t per_mark = (series.points.size() + most_marks - 1) / most_marks;
    // The division above rounds up: 300 points keep a mark each, 301 are taken in pairs and give
    // 151 marks, 1000 go by fours and give 250.
    if (per_mark > 1) {
        for (size_t first = 0; first < series.points.size(); first += per_mark) {
            // The last group may be shorter than the others, but never empty.
            size_t last = std::min(first + per_mark, series.points.size());
            std::vector<double> values;
            double group_low = series.points[first].low, group_high = series.points[first].high;
            for (size_t i = first; i < last; ++i) {
                values.push_back(series.points[i].value);
                group_low = std::min(group_low, series.points[i].low);
                group_high = std::max(group_high, series.points[i].high);
            }
            // Puts only the middle element in its sorted place, which is all the median needs. For
            // an even count it is the upper of the two middle values, the third smallest of four.
            std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                             values.end());
            // The mark stands halfway between the first and last entry of its group: entries 8 to
            // 11 put it at 9.5.
            double middle = static_cast<double>(series.points[first].entry + series.points[last - 1].entry) / 2.0;
            draw_point(middle, values[values.size() / 2], group_low, group_high);
        }
    }
    // Drawn after the thinned marks, so that a single outlier or the points beside a step, which a
    // group's median would hide, show on top of them.
    for (size_t index : per_mark > 1 ? shown_points(analysed) : std::vector<size_t>()) {
        const SeriesPoint &point = series.points[index];
        draw_point(static_cast<double>(point.entry), point.value, point.low, point.high);
    }
    if (per_mark <= 1) {
        for (const SeriesPoint &point : series.points)
            draw_point(static_cast<double>(point.entry), point.value, point.low, point.high);
    }
    // Labels of change points step down a line each, so that close ones
    // do not overlap.
    size_t label_line = 0;
    for (const ChangePoint &change : analysed.detection.change_points) {
        // The dashed line stands midway between the last point of the old level and the first of
        // the new one, belonging to neither. Where the series skips entries, it falls in the
        // middle of the gap.
        double x = (x_of(static_cast<double>(series.points[change.point - 1].entry)) +
                    x_of(static_cast<double>(series.points[change.point].entry))) /
                   2.0;
        svg.line(x, top, x, top + plot_height,
                 fmt::format("stroke=\"{}\" stroke-width=\"1.2\" stroke-dasharray=\"4 3\"", step_colour));
        std::string label = percent_text(change.step, series.counted) + " at " +
                            commit_of(view.entries[series.points[change.point].entry]);
        // Labels left of x = 456 run to the right of their line, the others to the left, so that
        // long ones keep within the drawing.
        bool right_side = x < left + plot_width * 0.6;
        // Three heights in turn, 46, 59 and 72; the fourth label starts again at 46.
        double label_y = top + 12 + 13 * static_cast<double>(label_line++ % 3);
        svg.text(right_side ? x + 4 : x - 4, label_y, label,
                 fmt::format("fill=\"{}\" text-anchor=\"{}\"", step_colour, right_side ? "start" : "end"));
    }
    return svg.finish();
}

std::string history_page(const HistoryView &view)
{
    std::string body = "<h1>spritebench history</h1>\n";
    // A step counts once per cell, however many of its measures move.
    std::vector<Step> rows = steps_of(view);
    size_t changes = 0;
    std::vector<std::string> cells;
    for (const Step &step : rows) {
        // One step that moves three measures adds one to the steps and three to the change points,
        // so the two figures in the summary can differ.
        changes += step.moves.size();
        if (std::find(cells.begin(), cells.end(), step.cell) == cells.end())
            cells.push_back(step.cell);
    }
    body += "<p class=\"lede\">" +
            html_escape(fmt::format("{} entries, {} series: {} step{} in {} cell{} ({} change point{} across "
                                    "their measures).",
                                    view.entries.size(), view.series.size(), rows.size(),
                                    rows.size() == 1 ? "" : "s", cells.size(), cells.size() == 1 ? "" : "s",
                                    changes, changes == 1 ? "" : "s")) +
            "</p>\n";
    Facts facts = {{"Store", view.store}};
    // A store without entries has no first or newest one to read, and its page keeps only the
    // store's name among the facts.
    if (!view.entries.empty()) {
        facts.push_back({"First", commit_of(view.entries.front()) + ", " + entry_date(view.entries.front())});
        facts.push_back({"Newest", commit_of(view.entries.back()) + ", " + entry_date(view.entries.back())});
        facts.push_back({"Machine", view.entries.back().machine});
    }
    body += facts_list(facts);

    body += "<h2>Steps, newest first</h2>\n";
    // Stable, so that steps at the same entry keep the order steps_of gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const Step &a, const Step &b) { return a.entry > b.entry; });
    HtmlTable table;
    table.id = "change-points";
    table.header = {"Entry",  "Date",  "Cell",          "Measure", "Step", "Interval",
                    "Before", "After", "Commit before", "Commit",  "p"};
    table.numeric = {true, false, false, false, true, true, true, true, false, false, true};
    for (const Step &row : rows)
        table.rows.push_back(change_row(view, row));
    body += rows.empty() ? "<p>No change points in any series.</p>\n" : table_html(table);
    body += rows.empty() ? ""
                         : "<p>Each row is a step of one cell at one entry: the figures of the gated measure "
                           "where it moved, the other measures that moved with it named below it.</p>\n";
    body += "<p>Counted measures change exactly: every step beyond the counted noise band is one. Wall-clock "
            "measures are split by E-divisive means with a permutation test, and only where the levels differ "
            "by more than the drift between separate sweeps (for ratios to a reference in the same sweep, more "
            "than the noise within one); their interval is the 95 % Hodges-Lehmann interval of the two "
            "segments' entries.</p>\n";

    body += gate_section(view);

    body += "<h2>Series</h2>\n";
    // In a long history the measures the gate does not judge are drawn on
    // request only: a page of every plot of every measure grows past what
    // a browser opens at ease.
    std::vector<std::string> not_drawn;
    for (const AnalysedSeries &series : view.series) {
        // The same test as in the drawing loop below. The two must change together, or a measure
        // would be missing without a word, or be both drawn and listed as not drawn. A series of
        // exactly 60 points is still drawn.
        if (!series.gated && !view.measure_asked && series.series.points.size() > whole_series_points)
            not_drawn.push_back(series.series.measure);
    }
    // Sorted first because std::unique drops only equal neighbours; a measure left out in many
    // cells is then named once.
    std::sort(not_drawn.begin(), not_drawn.end());
    not_drawn.erase(std::unique(not_drawn.begin(), not_drawn.end()), not_drawn.end());
    if (!not_drawn.empty())
        body += "<p>" +
                html_escape(fmt::format("Not drawn here, in series of more than {} entries: {} (history report "
                                        "--measure NAME draws one; their change points are in the table above).",
                                        whole_series_points, fmt::join(not_drawn, ", "))) +
                "</p>\n";
    for (const AnalysedSeries &series : view.series) {
        if (!series.gated && !view.measure_asked && series.series.points.size() > whole_series_points)
            continue;
        std::string title = series.series.cell + " / " + series.series.measure;
        // A series that starts anew does not reach back to the first entry, so its title says
        // where it begins and the caption below gives the reason, the text held in started_anew.
        if (!series.series.started_anew.empty())
            title += ", from entry " + std::to_string(series.series.points.front().entry + 1);
        // Counted is tested before paired, so a counted series is described as counted whatever
        // its paired flag says. An empty unit reads as "count".
        std::string caption = html_escape(fmt::format(
            "{} ({}, {}), {} entries; points are each entry's value with its interval, the orange lines the "
            "segments' levels, dashed lines the change points.",
            series.series.unit.empty() ? "count" : series.series.unit,
            series.series.counted  ? "counted"
            : series.series.paired ? "wall-clock, paired with the reference in each sweep"
                                   : "wall-clock",
            series.series.larger_is_better ? "larger is better" : "smaller is better",
            series.series.points.size()));
        if (!series.series.started_anew.empty())
            caption += html_escape(fmt::format(" The series starts anew at entry {}: {}.",
                                               series.series.points.front().entry + 1,
                                               series.series.started_anew));
        // The caption is handed over already escaped, piece by piece; text added to it needs the
        // same treatment.
        body += plot_figure(trend_svg(view, series, title), caption);
    }
    body += "<footer>Written by spritebench-sweep history report.</footer>";
    return html_document("spritebench history", body);
}

} // namespace sweep
