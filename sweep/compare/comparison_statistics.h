// The shift between two sets of runs, on a log scale: the Hodges-Lehmann
// estimate, its exact distribution-free confidence interval and the rank
// test's p-value, for paired runs and for runs of separate sweeps.
#ifndef SPRITEBENCH_SWEEP_COMPARISON_STATISTICS_H
#define SPRITEBENCH_SWEEP_COMPARISON_STATISTICS_H

#include <vector>

namespace sweep {

/*
 * Why Hodges-Lehmann and not a bootstrap: runs per cell are few (9 to 50),
 * where a percentile bootstrap's interval is too narrow; the rank interval
 * keeps its coverage at any size and for any shape of the run-to-run noise,
 * which here is skewed (slow runs stand apart). It needs no seed, so one
 * summary gives one answer, and it goes with the rank test whose p-value is
 * printed beside it.
 */
struct Shift {
    int count = 0;         // paired: pairs without a zero difference; separate: the smaller side
    double estimate = 0.0; // median of the Walsh averages, or of the cross differences
    double low = 0.0;      // the confidence interval
    double high = 0.0;
    double confidence = 0.0;         // the coverage the interval reaches
    bool reaches_confidence = false; // false when too few runs for the coverage asked
    double p_value = 1.0;            // two-sided, against no shift
};

/*
 * Differences of paired values (here log ratios, one per round): the
 * Wilcoxon signed-rank test and the one-sample Hodges-Lehmann interval of
 * the Walsh averages, as R's wilcox.test(conf.int = TRUE) gives them. Zero
 * differences are dropped. The p-value is exact below 50 pairs without ties,
 * otherwise the normal approximation with tie and continuity corrections;
 * the interval's order statistics always come from the exact null
 * distribution (up to 400 pairs; the normal one beyond). Fewer than six
 * pairs cannot reach 95 %: the interval is then the whole range. When
 * every difference is zero the shift is zero, with an interval of zero.
 */
Shift paired_shift(const std::vector<double> &differences, double confidence = 0.95);

/*
 * Two independent sets (log rates of two sweeps): the Mann-Whitney U test
 * and the two-sample Hodges-Lehmann interval of the differences
 * candidate - baseline. Four runs a side are the fewest for 95 %.
 */
Shift separate_shift(const std::vector<double> &baseline, const std::vector<double> &candidate,
                     double confidence = 0.95);

// Null distributions, P(statistic = s) for s from 0 up: the signed-rank sum
// of n values, and U of samples of m and n values (no ties).
std::vector<double> signed_rank_distribution(int n);
std::vector<double> rank_sum_distribution(int m, int n);

} // namespace sweep

#endif
