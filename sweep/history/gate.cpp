// The newest entry against the segment before it.
#include "sweep/history/gate.h"

#include <algorithm>
#include <cmath>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

// The worsening of value against level, positive when worse. A value of 0
// is the slowest rate there is (the program drew nothing): from a level above
// it, worse by all of it; above a level of 0, better without bound.
double worsening(double value, double level, bool larger_is_better)
{
    value = std::max(value, 0.0);
    level = std::max(level, 0.0);
    if (level == 0.0)
        return value == 0.0 ? 0.0 : larger_is_better ? -HUGE_VAL : HUGE_VAL;
    return larger_is_better ? 1.0 - value / level : value / level - 1.0;
}

std::size_t entries_needed(const Series &series, const GateSettings &settings)
{
    return series.counted ? settings.counted_segment : settings.wall_clock_segment;
}

// Too few entries before the newest to judge it: since the series began, or
// since the latest entry accepted as the level.
bool too_young(const Series &series, const GateSettings &settings)
{
    std::size_t since = series.points.size() - 1;
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        if (accepted_at(series, i))
            since = series.points.size() - 1 - i;
    }
    return since < entries_needed(series, settings);
}

double threshold_of(const GateSettings &settings)
{
    return -std::log(1.0 - std::min(settings.fail_if_slower_percent, 99.0) / 100.0);
}

double median_of(const Series &series, std::size_t begin, std::size_t end)
{
    std::vector<double> values;
    for (std::size_t i = begin; i < end; ++i)
        values.push_back(series.points[i].value);
    return median(values);
}

/*
 * The segment the newest of the first `count` points is judged against:
 * the last segment the change points give over the points before it,
 * begun anew at the latest accepted entry inside it. Wall-clock segments
 * entered by a slowdown beyond the threshold that no acceptance covers are
 * not the level: the segment before them is, and the walk goes back to the
 * first such step. A slowdown after a level of fewer than
 * held_level_entries entries is the level all the same. An acceptance
 * covers a step at most a few entries after it (the change point may lie
 * an entry or two from the commit a user named), never one of an earlier
 * segment.
 */
struct Basis {
    Detection detection;
    Segment segment;
    bool accepted_level = false;
    std::size_t accepted_point = 0;
    bool after_slowdown = false;    // entered by a slowdown that is the level
    bool slowdown_accepted = false; // by an acceptance, not a short level before it
    bool unaccepted = false;
    std::size_t step_point = 0; // the slowdown's first point
    double step = 0.0;          // the latest level against the one judged against
};

void basis_of(const Series &series, std::size_t count, const DetectionSettings &detection,
              const GateSettings &settings, Basis *basis)
{
    basis->detection = detect_change_points(series, detection, count - 1);
    const std::vector<Segment> &segments = basis->detection.segments;
    const std::vector<ChangePoint> &changes = basis->detection.change_points;
    std::size_t k = segments.size() - 1;
    bool any_accepted = false;
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (accepted_at(series, i)) {
            any_accepted = true;
            accepted = i;
        }
    }
    basis->segment = segments[k];
    if (any_accepted && accepted > segments[k].begin) {
        // The newest itself accepted: no entry of its level before it.
        basis->segment.begin = std::min(accepted, segments[k].end);
        basis->segment.level = median_of(series, basis->segment.begin, segments[k].end);
        basis->accepted_level = true;
        basis->accepted_point = accepted;
        return;
    }
    bool wall_clock = !series.counted && series.larger_is_better;
    while (wall_clock && k > 0) {
        const ChangePoint &entered = changes[k - 1];
        if (entered.after >= entered.before * std::exp(-threshold_of(settings)))
            break;
        bool covered = any_accepted && accepted > segments[k - 1].begin &&
                       accepted + detection.min_segment > entered.point;
        // A level of a few entries holds no later one to it: such a stretch
        // is as often the machine's as the program's.
        bool short_before = segments[k - 1].end - segments[k - 1].begin < settings.held_level_entries;
        if (covered || short_before) {
            basis->after_slowdown = !basis->unaccepted;
            basis->slowdown_accepted = covered;
            basis->step_point = basis->unaccepted ? basis->step_point : entered.point;
            basis->step = basis->unaccepted ? basis->step : entered.step;
            break;
        }
        basis->unaccepted = true;
        basis->step_point = entered.point;
        --k;
    }
    if (basis->unaccepted) {
        basis->segment = segments[k];
        basis->step = segments.back().level / segments[k].level - 1.0;
    }
}

// What the newest of the first `count` points is against the segment it
// is judged against: its log distance from the level and the segment's
// spread. False when that segment is too short to judge against.
struct Standing {
    Basis basis;
    double distance = 0.0; // log(value / level)
    double spread = 0.0;   // of one sweep about the level, in logs
    double slowest = 0.0;  // the segment's slowest sweep below its level, in logs (>= 0)
    EntryModel model;      // the segment's entries as a spread and slow sweeps
};

bool standing_of(const Series &series, std::size_t count, const DetectionSettings &detection,
                 const GateSettings &settings, const SlowSweeps &slow, Standing *standing)
{
    if (count < 2)
        return false;
    basis_of(series, count, detection, settings, &standing->basis);
    const Segment &segment = standing->basis.segment;
    if (segment.end - segment.begin < settings.wall_clock_segment)
        return false;
    // Sweeps at 0 fps stopped drawing: no measure of how far working sweeps stray.
    std::vector<double> strays;
    double slowest = 0.0;
    for (size_t i = segment.begin; i < segment.end && segment.level > 0.0; ++i) {
        double stray = std::log(series.points[i].value / segment.level);
        if (!std::isfinite(stray))
            continue;
        strays.push_back(std::fabs(stray));
        slowest = std::max(slowest, -stray);
    }
    std::sort(strays.begin(), strays.end());
    // The MAD as a normal spread: the slow sweeps do not widen it.
    double mad = strays.empty() ? 0.0 : 1.4826 * quantile(strays, 0.5);
    double least = std::log(1.0 + settings.drift_percent / 100.0);
    standing->spread = std::max(least, mad);
    standing->slowest = slowest;
    std::vector<double> logs;
    for (size_t i = segment.begin; i < segment.end; ++i) {
        if (series.points[i].value > 0.0)
            logs.push_back(std::log(series.points[i].value));
    }
    standing->model = fit_entries(logs, slow, least);
    // From a level of 0 fps any rate is better; 0 fps is the slowest there is.
    double value = std::max(series.points[count - 1].value, 0.0);
    standing->distance = value <= 0.0           ? (segment.level > 0.0 ? -HUGE_VAL : 0.0)
                         : segment.level <= 0.0 ? HUGE_VAL
                                                : std::log(value / segment.level);
    return true;
}

// The step a pair of entries is weighed for: gate_step_percent, or PCT and
// the drift where that is more.
double step_of(const GateSettings &settings)
{
    double percent = std::max(gate_step_percent, settings.fail_if_slower_percent + settings.drift_percent);
    return std::log(1.0 - std::min(percent, 99.0) / 100.0);
}

// The point's log distance from the standing's level, beyond the threshold,
// and likelier after the step than without.
bool likelier_after_step(const Series &series, std::size_t point, const Standing &standing,
                         const GateSettings &settings)
{
    double value = series.points[point].value;
    if (standing.basis.segment.level <= 0.0 || standing.model.scale <= 0.0)
        return false;
    if (value <= 0.0)
        return true;
    double at = std::log(value);
    return at - standing.model.level < -threshold_of(settings) &&
           step_log_ratio(standing.model, at, step_of(settings)) > 0.0;
}

// One entry far beyond a slow sweep fails at once (a stall at 0 fps among
// them); one below the threshold that is likelier after a step than
// without is suspect.
bool suspect_at(const Series &series, std::size_t point, const Standing &standing, const GateSettings &settings,
                bool *at_once)
{
    double threshold = threshold_of(settings);
    double slow_sweep = std::max(-std::log(1.0 - settings.slow_sweep_percent / 100.0), standing.slowest);
    *at_once = standing.distance < -(threshold + slow_sweep + gate_at_once_spreads * standing.spread);
    return !*at_once && likelier_after_step(series, point, standing, settings);
}

// What the cell says of the segment it was judged against.
void mark_basis(const Series &series, const Basis &basis, GateCell *cell)
{
    cell->level_after_slowdown = basis.after_slowdown;
    cell->level_step_accepted = basis.slowdown_accepted;
    cell->unaccepted = basis.unaccepted;
    if (basis.after_slowdown || basis.unaccepted) {
        cell->level_step_entry = series.points[basis.step_point].entry;
        cell->level_step = basis.step;
    }
    cell->accepted_level = basis.accepted_level;
    if (basis.accepted_level)
        cell->accepted_entry = series.points[basis.accepted_point].entry;
}

// Against the level before a slowdown nobody accepted: slower while the
// newest lies nearer the slowdown's level than that one, and beyond the
// threshold; a newest entry back near the level before passes.
bool still_low(const Series &series, const Basis &basis, const GateSettings &settings)
{
    double value = std::max(series.points.back().value, 0.0);
    if (value <= 0.0 || basis.segment.level <= 0.0)
        return value <= 0.0 && basis.segment.level > 0.0;
    double midway = basis.step > -1.0 ? std::log1p(basis.step) / 2.0 : -HUGE_VAL;
    return std::log(value / basis.segment.level) < std::min(midway, -threshold_of(settings));
}

void fill(const Series &series, const Segment &segment, GateCell *cell)
{
    const SeriesPoint &newest = series.points.back();
    cell->cell = series.cell;
    cell->measure = series.measure;
    cell->larger_is_better = series.larger_is_better;
    cell->counted = series.counted;
    cell->level = segment.level;
    cell->newest = newest.value;
    cell->change = segment.level != 0.0  ? newest.value / segment.level - 1.0
                   : newest.value != 0.0 ? HUGE_VAL
                                         : 0.0;
    cell->segment_begin = series.points[segment.begin].entry;
    cell->segment_end = series.points[segment.end - 1].entry + 1;
    cell->newest_entry = newest.entry;
    cell->worse = worsening(newest.value, segment.level, series.larger_is_better);
}

// The worsening as the newest sweep's own interval of its median gives it.
void own_interval(const Series &series, const Segment &segment, GateCell *cell)
{
    const SeriesPoint &newest = series.points.back();
    double a = worsening(newest.low, segment.level, true), b = worsening(newest.high, segment.level, true);
    cell->worse_low = std::min(a, b);
    cell->worse_high = std::max(a, b);
}

/*
 * Raw wall-clock series: one sweep cannot tell a step from a slow sweep, so
 * an entry below the threshold that is likelier after a step than without
 * is suspect, and the next entry decides it. The pair of the newest two
 * fails when its log likelihood ratio, for a step at the first of them over
 * none, against the level and the model before that entry, exceeds what an
 * unchanged build's pairs exceed but for gate_false_alarm of them, and
 * their mean lies beyond the threshold: the suspect confirmed, or, where
 * the first was no suspect, the newest lower than the pair can hold.
 */
bool judge_raw(const Series &series, const DetectionSettings &detection, const GateSettings &settings,
               const SlowSweeps &slow, GateCell *cell)
{
    size_t n = series.points.size();
    Standing now;
    bool judged = standing_of(series, n, detection, settings, slow, &now);
    if (judged && now.basis.unaccepted) {
        fill(series, now.basis.segment, cell);
        mark_basis(series, now.basis, cell);
        cell->slower = still_low(series, now.basis, settings);
        own_interval(series, now.basis.segment, cell);
        return true;
    }
    // An entry accepted at or after the one before the newest starts the
    // level there: no pair across it is weighed.
    bool accepted_since = n >= 2 && (accepted_at(series, n - 2) || accepted_at(series, n - 1));
    Standing before;
    bool pair_failed = false;
    if (n >= 3 && !accepted_since && standing_of(series, n - 1, detection, settings, slow, &before)) {
        bool at_once_before = false;
        bool suspect = suspect_at(series, n - 2, before, settings, &at_once_before);
        const EntryModel &model = before.model;
        double step = step_of(settings);
        double ratio = 0.0, mean = 0.0;
        for (size_t i = n - 2; i < n; ++i) {
            double value = series.points[i].value;
            double at = value > 0.0 ? std::log(value) : -HUGE_VAL;
            ratio += value > 0.0 ? step_log_ratio(model, at, step) : HUGE_VAL;
            mean += (at - model.level) / 2.0;
        }
        bool failed = before.basis.segment.level > 0.0 &&
                      ratio > step_threshold(model, step, 2, gate_false_alarm) && mean < -threshold_of(settings);
        // A pair that fails with no suspect first is the newest alone,
        // judged below against the segment just before it.
        pair_failed = failed && !suspect && judged;
        if ((failed && !pair_failed) || (suspect && !judged)) {
            const Segment &segment = before.basis.segment;
            fill(series, segment, cell);
            if (suspect) {
                // The step began at the first of the low entries the suspect ends.
                size_t first = n - 2;
                while (first > segment.begin && likelier_after_step(series, first - 1, before, settings))
                    --first;
                cell->step_entry = series.points[first].entry;
                cell->confirmed = failed;
                cell->cleared = !failed;
            }
            cell->slower = failed;
            own_interval(series, segment, cell);
            return true;
        }
        if (suspect) {
            cell->cleared = true;
            cell->step_entry = series.points[n - 2].entry;
        }
    }
    if (!judged)
        return false;
    fill(series, now.basis.segment, cell);
    mark_basis(series, now.basis, cell);
    bool at_once = false;
    cell->suspect = suspect_at(series, n - 1, now, settings, &at_once) && !pair_failed;
    cell->slower = at_once || pair_failed;
    own_interval(series, now.basis.segment, cell);
    return true;
}

bool judge(const Series &series, const DetectionSettings &detection, const GateSettings &settings,
           const SlowSweeps &slow, GateCell *cell)
{
    size_t n = series.points.size();
    if (n < 2)
        return false;
    if (is_raw_wall_clock(series))
        return judge_raw(series, detection, settings, slow, cell);
    Basis basis;
    basis_of(series, n, detection, settings, &basis);
    const Segment &segment = basis.segment;
    if (segment.end - segment.begin < entries_needed(series, settings))
        return false;
    const SeriesPoint &newest = series.points.back();
    fill(series, segment, cell);
    mark_basis(series, basis, cell);
    if (basis.unaccepted) {
        cell->slower = still_low(series, basis, settings);
        own_interval(series, segment, cell);
        return true;
    }
    if (series.counted) {
        double low = series.points[segment.begin].low, high = series.points[segment.begin].high;
        for (size_t i = segment.begin; i < segment.end; ++i) {
            low = std::min(low, series.points[i].low);
            high = std::max(high, series.points[i].high);
        }
        double a = worsening(newest.low, high, series.larger_is_better);
        double b = worsening(newest.high, low, series.larger_is_better);
        cell->worse_low = std::min(a, b);
        cell->worse_high = std::max(a, b);
    } else {
        // A sweep at 0 fps stopped drawing, which is no measure of how far
        // sweeps of a working build stray: it would widen the drift without
        // bound and pass every later drop.
        std::vector<double> strays;
        for (size_t i = segment.begin; i < segment.end; ++i) {
            double stray = std::fabs(std::log(series.points[i].value / segment.level));
            if (std::isfinite(stray))
                strays.push_back(stray);
        }
        std::sort(strays.begin(), strays.end());
        double least = series.paired ? settings.paired_drift_percent : settings.drift_percent;
        double drift = std::max(std::log(1.0 + least / 100.0), quantile(strays, 0.95));
        // The newest sweep's own interval, widened by the drift.
        double a = worsening(newest.low * std::exp(-drift), segment.level, series.larger_is_better);
        double b = worsening(newest.high * std::exp(drift), segment.level, series.larger_is_better);
        cell->worse_low = std::min(a, b);
        cell->worse_high = std::max(a, b);
    }
    cell->slower = cell->worse_low > settings.fail_if_slower_percent / 100.0;
    return true;
}

} // namespace

GateResult check_newest(const std::vector<Series> &series, std::size_t entry_count,
                        const DetectionSettings &detection, const GateSettings &settings)
{
    GateResult result;
    if (entry_count == 0)
        return result;
    // The slow sweeps of the entries before the two the gate weighs.
    SlowSweeps slow = fit_slow_sweeps(series, entry_count >= 2 ? entry_count - 2 : 0,
                                      std::log(1.0 + settings.drift_percent / 100.0));
    std::size_t reaching = 0, young = 0;
    for (const Series &one : series) {
        if (one.points.empty() || one.points.back().entry != entry_count - 1)
            continue;
        ++reaching;
        if (too_young(one, settings))
            ++young;
        GateCell cell;
        if (judge(one, detection, settings, slow, &cell))
            result.judged.push_back(cell);
    }
    if (result.judged.empty()) {
        result.first_entries = reaching > 0 && young == reaching;
        return result;
    }
    bool slower = std::any_of(result.judged.begin(), result.judged.end(),
                              [](const GateCell &c) { return c.slower; });
    result.status = slower ? gate_slower : gate_passed;
    return result;
}

} // namespace sweep
