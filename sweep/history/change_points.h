// Steps in a series: exact for counted measures, E-divisive means with a
// permutation test for wall-clock ones.
#ifndef SPRITEBENCH_SWEEP_HISTORY_CHANGE_POINTS_H
#define SPRITEBENCH_SWEEP_HISTORY_CHANGE_POINTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sweep/judging/counted_judgement.h"
#include "sweep/judging/verdict.h"
#include "sweep/history/series.h"

namespace sweep {

struct DetectionSettings {
    // Counted measures: a value further than the measure's noise band (this
    // for a measure without one) from its segment's level starts a new
    // segment.
    double counted_noise_percent = default_counted_noise_percent;
    // Wall-clock measures: E-divisive means on the log values; a split is
    // kept when its permutation p-value (ten times the permutations when
    // the first leave it within three times max_p) is at most max_p, both sides hold
    // at least min_segment entries, and the levels either side differ by
    // more than min_step_percent (the drift between separate sweeps, which
    // no number of entries tells apart from a change of the program).
    double max_p = 0.002;
    int permutations = 999;
    std::size_t min_segment = 4;
    double min_step_percent = default_drift_percent;
    // The same for ratios to a reference run in the same sweep, which do
    // not drift with the machine: compare's noise within one sweep.
    double paired_min_step_percent = default_paired_noise_percent;
    std::uint64_t seed = 20261225; // of the permutations: one store, one answer
};

struct Segment {
    std::size_t begin = 0; // indexes into the series' points, end one past
    std::size_t end = 0;
    double level = 0.0; // the median of its values
};

struct ChangePoint {
    std::size_t point = 0; // the first point of the new segment
    double before = 0.0;   // the levels either side
    double after = 0.0;
    double step = 0.0; // after / before - 1
    // The step's interval: counted, from the runs' spread on both sides;
    // wall-clock, the 95 % Hodges-Lehmann interval of the two segments'
    // entries (which holds the drift between their sweeps).
    double low = 0.0;
    double high = 0.0;
    bool interval_reached = true;
    double p_value = 0.0; // wall-clock: of the permutation test
};

struct Detection {
    std::vector<Segment> segments;
    std::vector<ChangePoint> change_points;
};

// Points [0, count) of the series; count past the end means all.
Detection detect_change_points(const Series &series, const DetectionSettings &settings,
                               std::size_t count = static_cast<std::size_t>(-1));

/*
 * E-divisive means (Matteson and James 2014; as Hunter uses it) on one
 * stretch of values: the split that maximises the energy statistic
 * q = m n / (m + n) (2/(m n) sum |x - y| - sum |x - x'| / C(m, 2) -
 * sum |y - y'| / C(n, 2)), each side at least min_segment long. O(n log n):
 * the distances of each point to either side come from sums by rank.
 */
struct Split {
    std::size_t at = 0; // 0 when there is none
    double q = 0.0;
};
Split best_split(const std::vector<double> &values, std::size_t min_segment);

/*
 * The share of shuffles of values whose best split reaches q, counting the
 * observed order among them: (1 + reaching) / (1 + permutations). With
 * enough at 0 or more the shuffles stop as soon as that many reach q; the
 * p then given is the least the whole count could give.
 */
double permutation_p_value(const std::vector<double> &values, double q, std::size_t min_segment, int permutations,
                           std::uint64_t seed, int enough = -1);

} // namespace sweep

#endif
