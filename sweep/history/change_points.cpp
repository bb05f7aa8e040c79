// Change-point detection over a series of entries.
#include "sweep/history/change_points.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "sweep/judging/shift_statistics.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"

namespace sweep {

namespace {

// The range is half open, end excluded, as are the bounds of every Segment here.
std::vector<double> values_of(const Series &series, size_t begin, size_t end)
{
    std::vector<double> values;
    for (size_t i = begin; i < end; ++i)
        values.push_back(series.points[i].value);
    return values;
}

std::vector<Segment> segments_from(const Series &series, const std::vector<size_t> &starts, size_t count)
{
    std::vector<Segment> segments;
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : count;
        segments.push_back({starts[i], end, median(values_of(series, starts[i], end))});
    }
    return segments;
}

// ---------------------------------------------------------------------------
// Counted measures: exact values, so every move past the noise band is a step

std::vector<size_t> counted_starts(const Series &series, size_t count, double noise)
{
    std::vector<size_t> starts = {0};
    for (size_t i = 1; i < count; ++i) {
        double level = median(values_of(series, starts.back(), i)), value = series.points[i].value;
        if (level == 0.0 ? value != 0.0 : std::fabs(value / level - 1.0) > noise)
            starts.push_back(i);
    }
    return starts;
}

// The widest change the points' own bounds allow: lowest after over highest before, and the
// reverse. Before 98 to 102 and after 110 to 112 give about +7.8 % to +14.3 %. Both segments must
// hold at least one point, as the first is read unconditionally.
void counted_interval(const Series &series, const Segment &before, const Segment &after, ChangePoint *change)
{
    double before_low = series.points[before.begin].low, before_high = series.points[before.begin].high;
    for (size_t i = before.begin; i < before.end; ++i) {
        before_low = std::min(before_low, series.points[i].low);
        before_high = std::max(before_high, series.points[i].high);
    }
    double after_low = series.points[after.begin].low, after_high = series.points[after.begin].high;
    for (size_t i = after.begin; i < after.end; ++i) {
        after_low = std::min(after_low, series.points[i].low);
        after_high = std::max(after_high, series.points[i].high);
    }
    change->low = before_high > 0.0 ? after_low / before_high - 1.0 : 0.0;
    change->high = before_low > 0.0 ? after_high / before_low - 1.0 : 0.0;
}

// ---------------------------------------------------------------------------
// Wall-clock measures: E-divisive means on the log values

struct Found {
    size_t at;
    double p;
};

// The fewest shuffles reaching q that put (1 + reaching) / (1 +
// permutations) past limit, whatever the others do.
int reaching_enough(double limit, int permutations)
{
    int reaching = static_cast<int>(std::floor(limit * (1.0 + permutations) - 1.0));
    while ((1.0 + reaching) / (1.0 + permutations) <= limit)
        ++reaching;
    return std::max(reaching, 0);
}

void divide(const std::vector<double> &logs, size_t begin, size_t end, const DetectionSettings &settings,
            std::vector<Found> *found)
{
    std::vector<double> stretch(logs.begin() + static_cast<std::ptrdiff_t>(begin),
                                logs.begin() + static_cast<std::ptrdiff_t>(end));
    Split split = best_split(stretch, settings.min_segment);
    if (split.at == 0)
        return;
    // The shuffles stop once so many reach q that p is past what could keep
    // the split: the answer is the one all of them would give.
    double p = permutation_p_value(stretch, split.q, settings.min_segment, settings.permutations, settings.seed,
                                   reaching_enough(3.0 * settings.max_p, settings.permutations));
    // Near the threshold the first permutations' p is too coarse to decide
    // by (its error is about sqrt(p / n)): ten times as many settle it.
    if (p > settings.max_p && p <= 3.0 * settings.max_p)
        p = permutation_p_value(stretch, split.q, settings.min_segment, 10 * settings.permutations, settings.seed,
                                reaching_enough(settings.max_p, 10 * settings.permutations));
    if (p > settings.max_p)
        return;
    found->push_back({begin + split.at, p});
    divide(logs, begin, begin + split.at, settings, found);
    divide(logs, begin + split.at, end, settings, found);
}

// The size of a step in logs; to or from a level of 0 fps (the slowest
// there is) it has no bound.
double step_between(const std::vector<Segment> &segments, size_t boundary)
{
    double before = std::max(segments[boundary - 1].level, 0.0), after = std::max(segments[boundary].level, 0.0);
    if (before == 0.0 || after == 0.0)
        return before == after ? 0.0 : HUGE_VAL;
    return std::fabs(std::log(after / before));
}

} // namespace

namespace {

/*
 * A stretch of values as ranks into its sorted values, which a shuffle
 * permutes without sorting again. The values are kept about their median,
 * so that the sums below stay as small as the differences they add.
 */
struct RankedValues {
    std::vector<size_t> ranks;  // in the stretch's order
    std::vector<double> sorted; // the values less their median, ascending
    std::vector<double> prefix; // prefix[k]: the sum of sorted[0, k)
    double all_pairs = 0.0;     // the sum of |x - y| over all pairs
};

RankedValues ranked(const std::vector<double> &values)
{
    RankedValues ranked;
    size_t n = values.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    ranked.ranks.resize(n);
    ranked.prefix.assign(1, 0.0);
    double origin = n ? values[order[n / 2]] : 0.0;
    for (size_t k = 0; k < n; ++k) {
        ranked.ranks[order[k]] = k;
        double value = values[order[k]] - origin;
        ranked.sorted.push_back(value);
        ranked.prefix.push_back(ranked.prefix.back() + value);
        ranked.all_pairs += value * (2.0 * static_cast<double>(k) - static_cast<double>(n) + 1.0);
    }
    return ranked;
}

// Counts and sums of the values moved to the left side so far, by rank.
class RankSums {
public:
    explicit RankSums(size_t n) : nodes_(n + 1) {}
    void add(size_t rank, double value)
    {
        for (size_t i = rank + 1; i < nodes_.size(); i += i & (~i + 1)) {
            ++nodes_[i].count;
            nodes_[i].sum += value;
        }
    }
    // Of ranks below rank.
    void below(size_t rank, size_t *count, double *sum) const
    {
        *count = 0;
        *sum = 0.0;
        for (size_t i = rank; i > 0; i -= i & (~i + 1)) {
            *count += nodes_[i].count;
            *sum += nodes_[i].sum;
        }
    }

private:
    struct Node {
        size_t count = 0;
        double sum = 0.0;
    };
    std::vector<Node> nodes_;
};

/*
 * The energy statistic at every split as points move one at a time from
 * the right side to the left, each point's distances to either side from
 * the rank sums: O(n log n) where summing them afresh is O(n^2).
 */
Split best_split_of(const RankedValues &values, const std::vector<size_t> &ranks, size_t min_segment)
{
    size_t n = ranks.size();
    size_t m = std::max<size_t>(min_segment, 2);
    Split best;
    if (n < 2 * m)
        return best;
    RankSums left_side(n);
    double within_y = values.all_pairs, between = 0.0, within_x = 0.0, left_total = 0.0;
    for (size_t tau = 1; tau + m <= n; ++tau) {
        size_t t = tau - 1, rank = ranks[t];
        double value = values.sorted[rank];
        double to_all = value * static_cast<double>(rank) - values.prefix[rank] +
                        (values.prefix[n] - values.prefix[rank + 1]) - value * static_cast<double>(n - rank - 1);
        size_t below = 0;
        double below_sum = 0.0;
        left_side.below(rank, &below, &below_sum);
        size_t above = t - below;
        double above_sum = left_total - below_sum;
        double left = value * static_cast<double>(below) - below_sum + above_sum -
                      value * static_cast<double>(above);
        double right = to_all - left;
        left_side.add(rank, value);
        left_total += value;
        within_x += left;
        within_y -= right;
        between += right - left;
        if (tau < m)
            continue;
        double x = static_cast<double>(tau), y = static_cast<double>(n - tau);
        double energy = 2.0 * between / (x * y) - within_x / (x * (x - 1.0) / 2.0) -
                        within_y / (y * (y - 1.0) / 2.0);
        double q = x * y / (x + y) * energy;
        if (best.at == 0 || q > best.q)
            best = {tau, q};
    }
    return best;
}

} // namespace

Split best_split(const std::vector<double> &values, std::size_t min_segment)
{
    RankedValues ranked_values = ranked(values);
    return best_split_of(ranked_values, ranked_values.ranks, min_segment);
}

double permutation_p_value(const std::vector<double> &values, double q, std::size_t min_segment, int permutations,
                           std::uint64_t seed, int enough)
{
    // mt19937_64's sequence is fixed by the standard, and the shuffle is
    // written out here, so the p-value is the same with any library.
    std::mt19937_64 random(seed);
    RankedValues ranked_values = ranked(values);
    std::vector<size_t> shuffled = ranked_values.ranks;
    int reaching = 0;
    for (int k = 0; k < permutations && (enough < 0 || reaching < enough); ++k) {
        for (size_t i = shuffled.size(); i > 1; --i)
            std::swap(shuffled[i - 1], shuffled[static_cast<size_t>(random() % i)]);
        if (best_split_of(ranked_values, shuffled, min_segment).q >= q * (1.0 - 1e-12))
            ++reaching;
    }
    return (1.0 + reaching) / (1.0 + permutations);
}

Detection detect_change_points(const Series &series, const DetectionSettings &settings, std::size_t count)
{
    count = std::min(count, series.points.size());
    Detection detection;
    if (count == 0)
        return detection;
    std::vector<size_t> starts;
    std::vector<double> p_at(count, 0.0);
    if (series.counted) {
        double band = counted_noise_band(series.measure);
        starts = counted_starts(series, count, (band > 0.0 ? band : settings.counted_noise_percent) / 100.0);
    } else {
        std::vector<double> logs;
        for (size_t i = 0; i < count; ++i)
            logs.push_back(std::log(std::max(series.points[i].value, 1e-300)));
        std::vector<Found> found;
        divide(logs, 0, count, settings, &found);
        starts.push_back(0);
        for (const Found &split : found) {
            starts.push_back(split.at);
            p_at[split.at] = split.p;
        }
        std::sort(starts.begin(), starts.end());
        // Steps within the drift between sweeps are merged away, the
        // smallest first, until every step left is larger.
        double floor = std::log(
            1.0 + (series.paired ? settings.paired_min_step_percent : settings.min_step_percent) / 100.0);
        for (;;) {
            std::vector<Segment> segments = segments_from(series, starts, count);
            size_t smallest = 0;
            for (size_t b = 1; b < segments.size(); ++b) {
                if (step_between(segments, b) <= floor &&
                    (smallest == 0 || step_between(segments, b) < step_between(segments, smallest)))
                    smallest = b;
            }
            if (smallest == 0)
                break;
            starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(smallest));
        }
    }
    detection.segments = segments_from(series, starts, count);
    for (size_t b = 1; b < detection.segments.size(); ++b) {
        const Segment &before = detection.segments[b - 1], &after = detection.segments[b];
        ChangePoint change;
        change.point = after.begin;
        change.before = before.level;
        change.after = after.level;
        change.step = before.level != 0.0 ? after.level / before.level - 1.0 : HUGE_VAL;
        if (series.counted) {
            counted_interval(series, before, after, &change);
        } else {
            std::vector<double> first, second;
            for (double value : values_of(series, before.begin, before.end))
                first.push_back(std::log(std::max(value, 1e-300)));
            for (double value : values_of(series, after.begin, after.end))
                second.push_back(std::log(std::max(value, 1e-300)));
            Shift shift = separate_shift(first, second);
            change.low = std::exp(shift.low) - 1.0;
            change.high = std::exp(shift.high) - 1.0;
            change.interval_reached = shift.reaches_confidence;
            change.p_value = p_at[after.begin];
        }
        detection.change_points.push_back(change);
    }
    return detection;
}

} // namespace sweep
