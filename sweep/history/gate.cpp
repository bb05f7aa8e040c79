// The newest entry against the segment before it.
#include "sweep/history/gate.h"

#include <algorithm>
#include <cmath>

#include "sweep/results/statistics.h"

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

bool judge(const Series &series, const DetectionSettings &detection, const GateSettings &settings, GateCell *cell)
{
    size_t n = series.points.size();
    if (n < 2)
        return false;
    Detection before = detect_change_points(series, detection, n - 1);
    const Segment &segment = before.segments.back();
    if (segment.end - segment.begin < entries_needed(series, settings))
        return false;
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
    std::size_t reaching = 0, young = 0;
    for (const Series &one : series) {
        if (one.points.empty() || one.points.back().entry != entry_count - 1)
            continue;
        ++reaching;
        if (one.points.size() - 1 < entries_needed(one, settings))
            ++young;
        GateCell cell;
        if (judge(one, detection, settings, &cell))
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
