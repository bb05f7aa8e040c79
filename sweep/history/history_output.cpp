// Writing the history's series and change points as text, JSON and CSV.
#include "sweep/history/history_output.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "sweep/history/store.h"
#include "sweep/model/measures.h"
#include "sweep/render/csv_field.h"
#include "sweep/render/html_text.h"
#include "sweep/text.h"

namespace sweep {

// Chooses which points of a long series the text prints. A series of up to whole_series_points is
// shown whole; a longer one keeps its first three and last ten points, the neighbourhood of each
// change point and each point far from its segment's level. Points are flagged first and collected
// afterwards, so overlapping choices appear once and in order.
std::vector<std::size_t> shown_points(const AnalysedSeries &analysed)
{
    const std::vector<SeriesPoint> &points = analysed.series.points;
    std::size_t n = points.size();
    std::vector<bool> shown(n, n <= whole_series_points);
    // Marks a half-open range. The end is cut to the series' length here, but the start is
    // unsigned, so callers must keep it from going below zero, as the conditions in the calls
    // below do.
    auto show = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < std::min(last, n); ++i)
            shown[i] = true;
    };
    show(0, 3);
    show(n > 10 ? n - 10 : 0, n);
    // Two points on either side of the step: a change at point 7 marks 5, 6, 7 and 8, where 7 is
    // the first point after the step.
    for (const ChangePoint &change : analysed.detection.change_points)
        show(change.point > 2 ? change.point - 2 : 0, change.point + 2);
    // Differences of logarithms are relative, so a fall of a tenth weighs the same at any level.
    // The floor keeps the logarithm finite for a zero or negative value.
    auto log_of = [](double value) { return std::log(std::max(value, 1e-300)); };
    for (const Segment &segment : analysed.detection.segments) {
        std::vector<double> deviations;
        for (std::size_t i = segment.begin; i < segment.end && i < n; ++i)
            deviations.push_back(std::fabs(log_of(points[i].value) - log_of(segment.level)));
        // A copy is sorted, because the unsorted deviations must stay in point order for k to lead
        // back to a point below.
        std::vector<double> sorted = deviations;
        std::sort(sorted.begin(), sorted.end());
        // The median distance from the level, scaled by 1.4826 to match a standard deviation for
        // normally distributed values; one wild point hardly moves it. Distances 0.01, 0.02, 0.03,
        // 0.02 and 0.30 have the median 0.02, so the spread is about 0.030 and the limit about
        // 0.119, and only the last point is marked.
        double spread = sorted.empty() ? 0.0 : 1.4826 * sorted[sorted.size() / 2];
        // When more than half of a segment's values equal its level the spread is 0, and every
        // other value would count as far off; such a segment marks nothing here.
        for (std::size_t k = 0; k < deviations.size(); ++k)
            if (spread > 0.0 && deviations[k] > 4.0 * spread)
                shown[segment.begin + k] = true;
    }
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < n; ++i)
        if (shown[i])
            indexes.push_back(i);
    return indexes;
}

std::string entry_date(const StoredEntry &entry)
{
    // An entry outside a git work tree has no commit date, so the sweep's own start stands in for
    // it.
    return entry.commit.time.empty() ? entry.started : entry.commit.time;
}

std::string percent_text(double fraction, bool counted)
{
    // Takes a fraction and always prints the sign: 0.0123 gives "+1.2 %", or "+1.230 %" for a
    // counted measure, where much smaller changes are of interest.
    return fmt::format(counted ? "{:+.3f} %" : "{:+.1f} %", 100.0 * fraction);
}

const char *gated_measure(const Series &series)
{
    // A counted series is judged by the counted lead measure even if it is paired; a wall-clock
    // one by its ratio to the reference if it is paired, and by the wall-clock lead measure if
    // not. Callers compare the result with the series' own measure to learn whether it is the one
    // gated.
    return series.counted || !series.paired ? lead_measure(series.counted).name : ratio_measure;
}

// Gathers the change points of all measures into one Step per cell and entry, so a commit that
// moved three measures of a cell counts as one step with three moves. The moves hold pointers into
// the view, which therefore must outlive the steps and stay unchanged.
std::vector<Step> steps_of(const HistoryView &view)
{
    std::vector<Step> steps;
    for (const AnalysedSeries &analysed : view.series) {
        for (const ChangePoint &change : analysed.detection.change_points) {
            // A change point counts points of its own series, and two series of a cell may lack
            // different entries. Only the entry behind the point can be compared between them.
            size_t entry = analysed.series.points[change.point].entry;
            auto found = std::find_if(steps.begin(), steps.end(), [&](const Step &step) {
                return step.cell == analysed.series.cell && step.entry == entry;
            });
            if (found == steps.end())
                found = steps.insert(steps.end(), Step{analysed.series.cell, entry, {}});
            bool gated = analysed.series.measure == gated_measure(analysed.series);
            // The gated measure's move goes to the front, so a reader of the step can take the
            // first move as the leading one; the others follow in the order of the series.
            found->moves.insert(gated ? found->moves.begin() : found->moves.end(), {&analysed, &change});
        }
    }
    return steps;
}

std::string value_text_of(double value, bool counted)
{
    // Counts per frame keep a decimal: they are means over frames. Ratios
    // (below 100) get four places, rates the report's one or none.
    if (counted)
        return fmt::format("{:.1f}", value);
    // The limit is on the value, not on the kind of measure: a ratio of 0.98 prints as "0.9800",
    // and a rate of 59.94 as "59.9400".
    return std::fabs(value) < 100.0 ? fmt::format("{:.4f}", value) : format_rate(value);
}

namespace {

// Text for the terminal: what came from outside escaped line by line.
std::string terminal_text(const std::string &text)
{
    // The text is cut at its newlines and only the pieces between them are escaped, so the
    // layout's own line breaks come through as they are. A last line without a newline gets none
    // added.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += escape_unprintable(text.substr(start, end - start));
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

nlohmann::json setup_json(const std::vector<SetupFact> &setup)
{
    // Starts as an object, so an empty set-up is written as {} and not as null. The facts are
    // keyed by their name; if a name came twice, the later value would stand.
    nlohmann::json facts = nlohmann::json::object();
    for (const SetupFact &fact : setup)
        facts[fact.what] = fact.value;
    return facts;
}

std::string commit_text(const StoredEntry &entry)
{
    return entry.commit.id.empty() ? "(no commit)" : short_commit(entry.commit.id);
}

std::string interval_text(double low, double high, bool counted)
{
    return value_text_of(low, counted) + "-" + value_text_of(high, counted);
}

std::string change_text(const HistoryView &view, const AnalysedSeries &analysed, const ChangePoint &change)
{
    // The change's point is the first one after the step, so there has to be a point before it.
    // That is the previous point of this series, which need not be the entry just before in the
    // history. Positions count from 0 and are printed from 1: position 4 is "entry 5".
    const Series &series = analysed.series;
    const StoredEntry &after = view.entries[series.points[change.point].entry];
    const StoredEntry &before = view.entries[series.points[change.point - 1].entry];
    std::string text = fmt::format("  change at entry {} ({} after {}): {} ({} to {}), interval {} to {}",
                                   series.points[change.point].entry + 1, commit_text(after), commit_text(before),
                                   percent_text(change.step, series.counted),
                                   value_text_of(change.before, series.counted),
                                   value_text_of(change.after, series.counted),
                                   percent_text(change.low, series.counted),
                                   percent_text(change.high, series.counted));
    // With few entries the interval cannot reach its nominal 95 %, and the reader is told so
    // rather than left to take it at face value.
    if (!change.interval_reached)
        text += " (too few entries for 95 %)";
    if (!series.counted)
        text += fmt::format(", p {:.3f}", change.p_value);
    return text + "\n";
}

} // namespace

namespace {

std::string kind_text(const Series &series)
{
    // Counted is tested first, so a counted series is called that whether or not it is paired.
    return series.counted ? "counted" : series.paired ? "paired wall-clock" : "wall-clock";
}

// A series in full: every entry's value with its interval, its change points.
std::string series_text(const HistoryView &view, const AnalysedSeries &analysed)
{
    const Series &series = analysed.series;
    std::string out = fmt::format("\n{} / {} ({}, {}, {} is better)\n", series.cell, series.measure,
                                  series.unit.empty() ? "count" : series.unit, kind_text(series),
                                  series.larger_is_better ? "larger" : "smaller");
    // The series holds only entries measured alike, so its first point is where it starts anew.
    // Reading it requires that the series has at least one point.
    if (!series.started_anew.empty())
        out += fmt::format("  starts anew at entry {}: {}\n", series.points.front().entry + 1,
                           series.started_anew);
    out += fmt::format("  {:>5}  {:<12}  {:<24}  {:<16}  {:>14}  {}\n", "entry", "commit", "date", "label",
                       "value", "interval");
    // Holds the index that would follow without a gap. After point 2 it is 3; if point 20 is shown
    // next, the row of dots stands for 17 entries, 3 to 19. No such row is needed after the loop,
    // since shown_points keeps the last points.
    std::size_t next = 0;
    for (std::size_t index : shown_points(analysed)) {
        if (index > next)
            out += fmt::format("  {:>5}  ({} entries between; history export --csv has every one)\n", "...",
                               index - next);
        next = index + 1;
        const SeriesPoint &point = series.points[index];
        const StoredEntry &entry = view.entries[point.entry];
        out += fmt::format("  {:>5}  {:<12}  {:<24}  {:<16}  {:>14}  {}\n", point.entry + 1, commit_text(entry),
                           entry_date(entry), entry.label, value_text_of(point.value, series.counted),
                           interval_text(point.low, point.high, series.counted));
    }
    if (analysed.detection.change_points.empty())
        out += "  no change points\n";
    for (const ChangePoint &change : analysed.detection.change_points)
        out += change_text(view, analysed, change);
    return out;
}

// A series in a line: its newest value and where it stepped.
std::string series_line(const AnalysedSeries &analysed)
{
    const Series &series = analysed.series;
    std::string steps;
    // Steps are named by the number of their entry, as in the full tables, so that a line here can
    // be matched with a step of another measure of the cell.
    for (const ChangePoint &change : analysed.detection.change_points)
        steps += fmt::format("{}{} at {}", steps.empty() ? "" : ", ", percent_text(change.step, series.counted),
                             series.points[change.point].entry + 1);
    std::string line = fmt::format("    {}: newest {}{}", series.measure,
                                   value_text_of(series.points.back().value, series.counted),
                                   series.unit.empty() ? "" : " " + series.unit);
    if (!series.started_anew.empty())
        line += fmt::format(", from entry {} ({})", series.points.front().entry + 1, series.started_anew);
    return line + (steps.empty() ? ", no change points" : ", steps " + steps) + "\n";
}

const char *group_title(const Series &series)
{
    // A measure that is not in the table of measures is listed under the frame rate.
    const Measure *measure = find_measure(series.measure);
    if (!measure)
        return "frame rate";
    switch (measure->group) {
    case MeasureGroup::frame_rate:
        return "frame rate";
    case MeasureGroup::frame_times:
        return "frame times";
    case MeasureGroup::usage:
        return "resource usage";
    case MeasureGroup::counted:
        return "counted";
    }
    return "other";
}

} // namespace

/*
 * Per cell, the measure the gate takes in full, then the others a line each
 * by their group of the table of measures (in full with --measure).
 */
std::string history_text(const HistoryView &view)
{
    // The header counts steps per cell and entry, not change points per measure, and separately
    // the cells that have them: a cell that stepped twice adds two steps and one cell.
    std::vector<Step> steps = steps_of(view);
    std::vector<std::string> stepped;
    for (const Step &step : steps)
        if (std::find(stepped.begin(), stepped.end(), step.cell) == stepped.end())
            stepped.push_back(step.cell);
    std::string out = fmt::format("History in {}: {} entries, {} step{} in {} cell{}.\n", view.store,
                                  view.entries.size(), steps.size(), steps.size() == 1 ? "" : "s", stepped.size(),
                                  stepped.size() == 1 ? "" : "s");
    if (!view.measure_asked)
        out += "Per cell the measure the gate takes in full, the others a line each (--measure NAME shows one "
               "in full).\n";
    // Taken over the whole view, by the same rule as in read_view, so that the series shown in
    // full is the one the gate would judge.
    bool paired = std::any_of(view.series.begin(), view.series.end(),
                              [](const AnalysedSeries &one) { return one.series.paired; });
    // Cells are kept in the order they first appear in the view, not sorted.
    std::vector<std::string> cells;
    for (const AnalysedSeries &analysed : view.series)
        if (std::find(cells.begin(), cells.end(), analysed.series.cell) == cells.end())
            cells.push_back(analysed.series.cell);
    for (const std::string &cell : cells) {
        std::vector<const AnalysedSeries *> of_cell, leads, others;
        for (const AnalysedSeries &analysed : view.series)
            if (analysed.series.cell == cell)
                of_cell.push_back(&analysed);
        // With --measure the condition is passed over and every series of the cell becomes a lead.
        // The first call then takes them all, and the two fallbacks below find the list filled
        // already.
        auto lead_by = [&](auto is_lead) {
            for (const AnalysedSeries *one : of_cell)
                if (view.measure_asked || is_lead(one->series))
                    leads.push_back(one);
        };
        lead_by([&](const Series &one) { return one.measure == gated_measure(one) && (!paired || one.paired); });
        // A cell without a gated series, such as one never paired while others were, falls back to
        // its frame rate, and failing that to the measure of its first series. The last choice
        // matches at least that series, so each cell shows something in full.
        if (leads.empty())
            lead_by([](const Series &one) { return one.measure == frame_rate_measure().name; });
        if (leads.empty())
            lead_by([&](const Series &one) { return one.measure == of_cell.front()->series.measure; });
        for (const AnalysedSeries *one : of_cell)
            if (std::find(leads.begin(), leads.end(), one) == leads.end())
                others.push_back(one);
        for (const AnalysedSeries *lead : leads)
            out += series_text(view, *lead);
        // Groups come in the order in which the remaining series first name them. The titles are
        // compared as strings, by content, so series of different measures meet under one heading.
        std::vector<std::string> groups;
        for (const AnalysedSeries *other : others)
            if (std::find(groups.begin(), groups.end(), group_title(other->series)) == groups.end())
                groups.push_back(group_title(other->series));
        for (const std::string &group : groups) {
            out += fmt::format("  {}:\n", group);
            for (const AnalysedSeries *other : others)
                if (group_title(other->series) == group)
                    out += series_line(*other);
        }
    }
    // Escaping is done once over the finished text, which covers cell names, labels, commits and
    // set-up facts alike, wherever they were put in.
    return terminal_text(out);
}

nlohmann::json history_json(const HistoryView &view)
{
    nlohmann::json entries = nlohmann::json::array();
    for (size_t i = 0; i < view.entries.size(); ++i) {
        const StoredEntry &entry = view.entries[i];
        // The order is the entry's place in commit order, counted from 1; the id is the store's
        // own number and may run differently when an old commit was added late. Points and change
        // points below refer to entries by order.
        entries.push_back({{"order", i + 1},
                           {"id", entry.id},
                           {"commit", entry.commit.id},
                           {"commit_time", entry.commit.time},
                           {"label", entry.label},
                           {"added", entry.added},
                           {"started", entry.started},
                           {"machine", entry.machine},
                           {"mode", entry.mode},
                           {"setup", setup_json(entry.setup)},
                           {"source", entry.source},
                           {"summary_sha256", entry.summary_sha256}});
    }
    nlohmann::json series = nlohmann::json::array();
    for (const AnalysedSeries &analysed : view.series) {
        const Series &one = analysed.series;
        nlohmann::json points = nlohmann::json::array();
        for (const SeriesPoint &point : one.points) {
            points.push_back({{"order", point.entry + 1},
                              {"value", point.value},
                              {"low", point.low},
                              {"high", point.high},
                              {"runs", point.runs}});
        }
        nlohmann::json changes = nlohmann::json::array();
        // A change is given with the commits on both sides of it, so a reader of the file need not
        // look up the previous point. As in change_text, this relies on a change point never being
        // a series' first point.
        for (const ChangePoint &change : analysed.detection.change_points) {
            changes.push_back({{"order", one.points[change.point].entry + 1},
                               {"commit", view.entries[one.points[change.point].entry].commit.id},
                               {"commit_before", view.entries[one.points[change.point - 1].entry].commit.id},
                               {"before", change.before},
                               {"after", change.after},
                               {"step", change.step},
                               {"low", change.low},
                               {"high", change.high},
                               {"interval_reached", change.interval_reached},
                               {"p", change.p_value}});
        }
        // The gated flag is not exported; only what belongs to the series and its detection is.
        series.push_back({{"cell", one.cell},
                          {"measure", one.measure},
                          {"unit", one.unit},
                          {"larger_is_better", one.larger_is_better},
                          {"counted", one.counted},
                          {"paired", one.paired},
                          {"setup", setup_json(one.setup)},
                          {"started_anew", one.started_anew},
                          {"points", points},
                          {"change_points", changes}});
    }
    // The schema name and version let a reader of the file tell what it holds before relying on
    // its fields.
    return {{"schema", "spritebench-history-export"},
            {"schema_version", 1},
            {"store", view.store},
            {"entries", entries},
            {"series", series}};
}

std::string history_csv(const HistoryView &view)
{
    // The 16 names here and the 16 fields of the row format below must stay in the same order.
    // Order is the place in commit order, entry the store's id.
    std::string out = "order,entry,commit,commit_time,label,started,cell,measure,unit,counted,value,low,high,runs,"
                      "change_point,step\n";
    for (const AnalysedSeries &analysed : view.series) {
        const Series &series = analysed.series;
        for (size_t i = 0; i < series.points.size(); ++i) {
            const SeriesPoint &point = series.points[i];
            const StoredEntry &entry = view.entries[point.entry];
            // Stays empty unless a change begins at this very point, and the change_point column
            // is derived from that: 1 with a step, 0 without. The step is a fraction, so 0.05
            // means a rise of 5 %.
            std::string step;
            for (const ChangePoint &change : analysed.detection.change_points) {
                if (change.point == i)
                    step = fmt::format("{:.6g}", change.step);
            }
            // Seventeen significant digits are enough for a double to be read back exactly, so
            // figures computed from the file agree with the store's. The text columns go through
            // csv_field, as labels and names may hold commas or quotes.
            out += fmt::format("{},{},{},{},{},{},{},{},{},{},{:.17g},{:.17g},{:.17g},{},{},{}\n", point.entry + 1,
                               entry.id, csv_field(entry.commit.id), csv_field(entry.commit.time),
                               csv_field(entry.label), csv_field(entry.started), csv_field(series.cell),
                               csv_field(series.measure), csv_field(series.unit), series.counted ? 1 : 0,
                               point.value, point.low, point.high, point.runs, step.empty() ? 0 : 1, step);
        }
    }
    return out;
}

std::string gate_text(const HistoryView &view, const GateResult &result, double fail_if_slower_percent)
{
    // Series the newest entry starts anew have nothing before them to
    // judge against: said once per change of set-up.
    std::string out, anew;
    std::vector<std::string> changes;
    for (const AnalysedSeries &analysed : view.series) {
        const Series &series = analysed.series;
        // A series the newest entry has just started has a single point, and that point is at the
        // last position: with 12 entries, position 11. One started earlier has a point before it
        // or does not reach the newest entry, and is left out.
        if (series.points.size() != 1 || series.points[0].entry + 1 != view.entries.size() ||
            series.started_anew.empty() ||
            std::find(changes.begin(), changes.end(), series.started_anew) != changes.end())
            continue;
        changes.push_back(series.started_anew);
        anew += fmt::format("The newest entry starts series anew ({}): values measured another way are not "
                            "judged against earlier ones.\n",
                            series.started_anew);
    }
    if (result.judged.empty() && result.first_entries) {
        // The numbers quoted are GateSettings' defaults. They are the ones the gate used, because
        // gate_of leaves both segment lengths alone; if they became options, they would have to be
        // handed in here.
        GateSettings gate;
        std::string why = fmt::format("every series of the newest entry is still too short (the gate needs {} "
                                      "earlier entries of a wall-clock cell, {} of a counted one; {} entries in "
                                      "{})",
                                      gate.wall_clock_segment, gate.counted_segment, view.entries.size(),
                                      view.store);
        return terminal_text(anew + (result.status == gate_passed
                                         ? "Nothing judged: " + why + "; passing, as --pass-first-entries asks.\n"
                                         : "Too little to judge: " + why +
                                               "; --pass-first-entries passes a new store's first entries.\n"));
    }
    // Nothing was judged for some reason other than short series, so the text does not suggest
    // --pass-first-entries, which would not change the status in this case.
    if (result.judged.empty())
        return terminal_text(anew + fmt::format("Too little to judge: no cell of the newest entry has a segment "
                                                "of earlier entries before it ({} entries in {}).\n",
                                                view.entries.size(), view.store));
    out += anew;
    int slower = 0;
    // Failures are printed first and together; the second loop then explains how cells were
    // judged, whether they failed or not.
    for (const GateCell &cell : result.judged) {
        if (!cell.slower)
            continue;
        ++slower;
        // Counted measures get three decimals, as in percent_text, so that a small but certain
        // worsening does not print as 0.0.
        const char *precision = cell.counted ? "{:.3f}" : "{:.1f}";
        const StoredEntry &newest = view.entries[cell.newest_entry];
        // The segment's end is one past its last entry, so the last one lies at end - 1. Counted
        // from 1 that is the end itself: begin 4 and end 9 print as "entries 5 to 9".
        const StoredEntry &last = view.entries[cell.segment_end - 1];
        out += fmt::format("slower: {} / {}: {} ({} against {} over entries {} to {}), worse by {} to {} %; "
                           "commit {} after {}\n",
                           cell.cell, cell.measure, percent_text(cell.change, cell.counted),
                           value_text_of(cell.newest, cell.counted), value_text_of(cell.level, cell.counted),
                           cell.segment_begin + 1, cell.segment_end,
                           fmt::format(precision, 100.0 * cell.worse_low),
                           fmt::format(precision, 100.0 * cell.worse_high), commit_text(newest),
                           commit_text(last));
    }
    // The conditions are tested one by one, not as alternatives, so a cell can print several
    // lines, for example that its step was confirmed and which level it was judged against.
    for (const GateCell &cell : result.judged) {
        const StoredEntry &newest = view.entries[cell.newest_entry];
        if (cell.confirmed)
            out += fmt::format(
                "confirmed: {} / {}: the step is at commit {}, suspect there and confirmed by commit {}\n",
                cell.cell, cell.measure, commit_text(view.entries[cell.step_entry]), commit_text(newest));
        if (cell.cleared)
            out += fmt::format("cleared: {} / {}: the suspect at commit {} was a slow sweep; commit {} is back "
                               "within the segment's spread\n",
                               cell.cell, cell.measure, commit_text(view.entries[cell.step_entry]),
                               commit_text(newest));
        // Repeated at each check while it holds, because the level itself contains a slowdown: a
        // pass against it does not mean the cell is as fast as it was before that step.
        if (cell.level_after_slowdown)
            out += fmt::format("level: {} / {}: judged against the level since commit {}, a step of {} {}\n",
                               cell.cell, cell.measure, commit_text(view.entries[cell.level_step_entry]),
                               percent_text(cell.level_step, cell.counted),
                               cell.level_step_accepted
                                   ? "that was accepted as the level"
                                   : fmt::format("after a level of fewer than {} entries, too short to hold "
                                                 "later ones to it",
                                                 GateSettings().held_level_entries));
        if (cell.accepted_level)
            out += fmt::format("level: {} / {}: judged against the entries since commit {}, accepted as the "
                               "level\n",
                               cell.cell, cell.measure, commit_text(view.entries[cell.accepted_entry]));
        // An unaccepted step keeps failing later entries that lie nearer its level, so the commit
        // that caused it is named along with the command that would accept it. If the newest entry
        // is not slower, the cell is reported as back instead.
        if (cell.unaccepted && cell.slower)
            out += fmt::format("unaccepted: {} / {}: the step of {} at commit {} was never accepted as the level, "
                               "and commit {} lies nearer it than the level before; `history accept {}` makes "
                               "it the level\n",
                               cell.cell, cell.measure, percent_text(cell.level_step, cell.counted),
                               commit_text(view.entries[cell.level_step_entry]), commit_text(newest),
                               commit_text(view.entries[cell.level_step_entry]));
        if (cell.unaccepted && !cell.slower)
            out += fmt::format("back: {} / {}: commit {} is back near the level before the step of {} at commit "
                               "{}, which was never accepted\n",
                               cell.cell, cell.measure, commit_text(newest),
                               percent_text(cell.level_step, cell.counted),
                               commit_text(view.entries[cell.level_step_entry]));
        // A suspect is a warning and not a failure: it is not counted among the slower cells, so
        // the closing line may say that no cell is slower right after a suspect was named.
        if (cell.suspect)
            out += fmt::format("suspect: {} / {}: {} ({} against {} over entries {} to {}) at commit {}: lower "
                               "than the segment's sweeps go, within what a slow sweep does; the next entry "
                               "confirms or clears it\n",
                               cell.cell, cell.measure, percent_text(cell.change, cell.counted),
                               value_text_of(cell.newest, cell.counted), value_text_of(cell.level, cell.counted),
                               cell.segment_begin + 1, cell.segment_end, commit_text(newest));
    }
    // The closing line always gives the number judged, so a pass over few cells can be told from
    // one over many.
    if (slower == 0)
        out += fmt::format("No cell of the newest entry ({}) is slower than the segment before it by more than "
                           "{} % ({} judged).\n",
                           commit_text(view.entries.back()), fail_if_slower_percent, result.judged.size());
    else
        out += fmt::format("{} of {} judged cells slower by more than {} %.\n", slower, result.judged.size(),
                           fail_if_slower_percent);
    return terminal_text(out);
}

} // namespace sweep
