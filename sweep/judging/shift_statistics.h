// The shift between two sets of runs, on a log scale: the Hodges-Lehmann
// estimate, its exact distribution-free confidence interval and the rank
// test's p-value, for paired runs and for runs of separate sweeps; and the
// exact tests of how often each side ran at 0 fps.
#ifndef SPRITEBENCH_SWEEP_JUDGING_SHIFT_STATISTICS_H
#define SPRITEBENCH_SWEEP_JUDGING_SHIFT_STATISTICS_H

#include <vector>

namespace sweep {

/*
 * Why Hodges-Lehmann and not a bootstrap: runs per cell are few (9 to 50),
 * where a percentile bootstrap's interval is too narrow; the rank interval
 * keeps its coverage at any size and for any shape of the run-to-run noise,
 * which here is skewed (slow runs stand apart). It needs no seed, so one
 * summary gives one answer, and it goes with the rank test whose p-value is
 * printed beside it.
 *
 * Values may be infinite: a run at 0 fps has a log rate of minus infinity,
 * the slowest possible, and ranks below every other. Two equal infinities
 * differ by 0, and the mean of minus and plus infinity is 0, so that the
 * averages and differences stay ordered as their ranks are.
 */
struct Shift {
    int count = 0;         // paired: pairs without a zero difference; separate: the smaller side
    double estimate = 0.0; // median of the Walsh averages, or of the cross differences
    double low = 0.0;      // the confidence interval
    double high = 0.0;
    double confidence = 0.0;         // the coverage the interval reaches
    bool reaches_confidence = false; // false when no interval of the runs reaches the coverage asked
    double p_value = 1.0;            // two-sided, against no shift
};

/*
 * Differences of paired values (here log ratios, one per round): the
 * Wilcoxon signed-rank test and the one-sample Hodges-Lehmann interval of
 * the Walsh averages, as R's wilcox.test(conf.int = TRUE) gives them. Zero
 * differences are dropped. The p-value is exact below 50 pairs when no
 * difference was zero and none tie, otherwise the normal approximation with
 * tie and continuity corrections, as in R and scipy; the interval's order
 * statistics come from the exact null distribution up to 400 pairs, the
 * normal one beyond. The interval reaches the confidence whenever the exact
 * distribution can (from 6 differences other than zero at 95 %); short of
 * it, the widest interval and its coverage are given. No difference at all
 * gives a shift of zero.
 */
Shift paired_shift(const std::vector<double> &differences, double confidence = 0.95);

/*
 * Two independent sets (log rates of two sweeps): the Mann-Whitney U test
 * and the two-sample Hodges-Lehmann interval of the differences
 * candidate - baseline, from the exact null distribution up to 40,000
 * products of the sizes, the normal one beyond. The interval reaches the
 * confidence whenever the exact distribution can, whatever the runs a side
 * (at 95 %: 2 / C(m + n, m) below 0.05, so 3 against 7, 2 against 8 or 4
 * against 4 do and 3 against 3 does not).
 */
Shift separate_shift(const std::vector<double> &baseline, const std::vector<double> &candidate,
                     double confidence = 0.95);

/*
 * Runs at 0 fps, tested on their own (a rank interval cannot say how much
 * slower a cell is of which some runs drew nothing). Paired: the exact
 * two-sided sign test over the rounds where only one side ran at 0 fps
 * (McNemar's exact test). Separate: Fisher's exact two-sided test of the
 * share of runs at 0 fps, as R's fisher.test gives it.
 */
double paired_stall_p_value(int candidate_only, int baseline_only);
double separate_stall_p_value(int baseline_stalls, int baseline_runs, int candidate_stalls, int candidate_runs);

// Null distributions, P(statistic = s) for s from 0 up: the signed-rank sum
// of n values, and U of samples of m and n values (no ties).
std::vector<double> signed_rank_distribution(int n);
std::vector<double> rank_sum_distribution(int m, int n);

/*
 * The k-th smallest (from 0) of the Walsh averages (a_i + a_j) / 2, i <= j,
 * of the values, and of the differences c_j - b_i: by selection in
 * O(n log n) expected time and O(n) memory, the averages or differences
 * never all made. The inputs need not be sorted.
 */
double walsh_average_at(const std::vector<double> &values, long long k);
double difference_at(const std::vector<double> &baseline, const std::vector<double> &candidate, long long k);

} // namespace sweep

#endif
