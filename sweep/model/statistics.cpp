// Median, quartiles, MAD and outlier flags; the Mann-Whitney U test.
#include "sweep/model/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace sweep {

// Interpolates linearly between the two nearest ranks. The values must be in ascending order and
// probability within 0 to 1, as it becomes an index directly: 0.25 of {1, 2, 3, 4} is position
// 0.75, giving 1.75.
double quantile(const std::vector<double> &sorted, double probability)
{
    if (sorted.empty())
        return 0.0;
    double position = probability * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(std::floor(position));
    // At probability 1 below is already the last index; the clamp keeps above from running past
    // the end.
    size_t above = std::min(below + 1, sorted.size() - 1);
    double fraction = position - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

RunSummary summarize_runs(const std::vector<double> &values)
{
    RunSummary summary;
    summary.count = static_cast<int>(values.size());
    // One flag per value in the caller's order, which is why the sorting below works on a copy.
    summary.outliers.assign(values.size(), false);
    if (values.empty())
        return summary;

    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    summary.median = quantile(sorted, 0.5);
    summary.minimum = sorted.front();
    summary.maximum = sorted.back();
    summary.lower_quartile = quantile(sorted, 0.25);
    summary.upper_quartile = quantile(sorted, 0.75);
    summary.interquartile_range = summary.upper_quartile - summary.lower_quartile;

    std::vector<double> deviations;
    for (double value : values)
        deviations.push_back(std::fabs(value - summary.median));
    std::sort(deviations.begin(), deviations.end());
    summary.median_absolute_deviation = quantile(deviations, 0.5);

    // For 10, 11, 12, 13, 30 the quartiles are 11 and 13, so the fences are 5 and 19 and only 30
    // is flagged. With a range of 0, any value off the quartiles is flagged.
    double low_fence = summary.lower_quartile - 3.0 * summary.interquartile_range;
    double high_fence = summary.upper_quartile + 3.0 * summary.interquartile_range;
    for (size_t i = 0; i < values.size(); ++i)
        summary.outliers[i] = values[i] < low_fence || values[i] > high_fence;
    return summary;
}

namespace {

// Mid-ranks of the pooled values, doubled so that they are whole numbers,
// and the sum of t^3 - t over the groups of ties.
std::vector<long> doubled_mid_ranks(const std::vector<double> &pooled, double *tie_term)
{
    // Sorts indices, not values, so that each rank lands at its value's place in pooled;
    // mann_whitney_u relies on that to pick out the first sample's.
    std::vector<size_t> order(pooled.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pooled[a] < pooled[b]; });

    std::vector<long> ranks(pooled.size());
    *tie_term = 0.0;
    // For {5, 7, 7, 9} the doubled ranks are 2, 5, 5, 8 and the tie term is 6; an untied value
    // adds 0 to it.
    size_t start = 0;
    while (start < order.size()) {
        size_t end = start + 1;
        while (end < order.size() && pooled[order[end]] == pooled[order[start]])
            ++end;
        // Ranks start..end-1 (one-based start+1..end) share their mean.
        long doubled = static_cast<long>(start + 1 + end);
        for (size_t k = start; k < end; ++k)
            ranks[order[k]] = doubled;
        double t = static_cast<double>(end - start);
        *tie_term += t * t * t - t;
        start = end;
    }
    return ranks;
}

/*
 * ways[k][s]: the number of ways to pick k of the pooled values whose
 * doubled ranks add up to s. All splits are equally likely under the null
 * hypothesis, so the p-value is the weight of the sums at least as far from
 * the mean as the observed one.
 */
double exact_p_value(const std::vector<long> &ranks, size_t first_size, long observed)
{
    long total = std::accumulate(ranks.begin(), ranks.end(), 0L);
    std::vector<std::vector<double>> ways(first_size + 1,
                                          std::vector<double>(static_cast<size_t>(total) + 1, 0.0));
    ways[0][0] = 1.0;
    for (long rank : ranks) {
        // k runs downwards so that row k - 1 does not yet include this rank; upwards, one value
        // could be picked twice.
        for (size_t k = first_size; k >= 1; --k) {
            for (long s = total; s >= rank; --s)
                ways[k][static_cast<size_t>(s)] += ways[k - 1][static_cast<size_t>(s - rank)];
        }
    }

    // The mean of the doubled rank sum is first_size * (n + 1), whole.
    long mean = static_cast<long>(first_size) * static_cast<long>(ranks.size() + 1);
    // Picking 2 of the ranks 2, 4, 6, 8 with 6 observed: the mean is 10, the distance 4, and 2 of
    // the 6 pairs (sums 6 and 14) lie as far, so p is 1/3. Both tails count.
    long distance = std::labs(observed - mean);
    double all = 0.0;
    double as_far = 0.0;
    for (long s = 0; s <= total; ++s) {
        double count = ways[first_size][static_cast<size_t>(s)];
        all += count;
        if (std::labs(s - mean) >= distance)
            as_far += count;
    }
    return std::min(1.0, as_far / all);
}

} // namespace

UTestResult mann_whitney_u(const std::vector<double> &first, const std::vector<double> &second)
{
    UTestResult result;
    if (first.empty() || second.empty())
        return result;

    std::vector<double> pooled = first;
    pooled.insert(pooled.end(), second.begin(), second.end());
    double tie_term = 0.0;
    std::vector<long> ranks = doubled_mid_ranks(pooled, &tie_term);

    double n1 = static_cast<double>(first.size());
    double n2 = static_cast<double>(second.size());
    double n = n1 + n2;
    long doubled_sum = std::accumulate(ranks.begin(), ranks.begin() + static_cast<long>(first.size()), 0L);
    // Takes off the smallest rank sum the first sample could have, so u runs from 0, all its
    // values below the second's, to n1 * n2, all above.
    result.u = static_cast<double>(doubled_sum) / 2.0 - n1 * (n1 + 1.0) / 2.0;

    // Everything tied in one group: the variance below would be 0 and divide by zero, so p_value
    // keeps its default.
    if (tie_term == n * n * n - n)
        return result;

    // The doubled ranks of n values add up to n * (n + 1), so the exact table has at most 3661
    // sums per row here.
    if (pooled.size() <= 60) {
        result.exact = true;
        result.p_value = exact_p_value(ranks, first.size(), doubled_sum);
        return result;
    }

    double variance = n1 * n2 / 12.0 * ((n + 1.0) - tie_term / (n * (n - 1.0)));
    // The continuity correction of a half, held at 0 so that a u next to its mean gives a p-value
    // of 1.
    double deviation = std::max(0.0, std::fabs(result.u - n1 * n2 / 2.0) - 0.5);
    result.p_value = std::min(1.0, std::erfc(deviation / std::sqrt(variance) / std::sqrt(2.0)));
    return result;
}

// Relative to the median: 2 around 50 is 4 percent. A median of 0 or less gives 0 instead of a
// division.
double mad_percent(const RunSummary &summary)
{
    return summary.median > 0.0 ? 100.0 * summary.median_absolute_deviation / summary.median : 0.0;
}

int outlier_count(const RunSummary &summary)
{
    int count = 0;
    for (bool outlier : summary.outliers)
        count += outlier ? 1 : 0;
    return count;
}

} // namespace sweep
