// Hodges-Lehmann estimates and intervals with their rank tests.
#include "sweep/compare/comparison_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "sweep/results/statistics.h"

namespace sweep {

namespace {

// Beyond these sizes the null distributions are taken as normal.
const int largest_exact_pairs = 400;
const double largest_exact_products = 40000.0;
// The fewest pairs whose signed ranks can reach 95 %: 2 / 2^6 < 0.05.
const size_t minimum_pairs = 6;
// The signed-rank p-value is exact below this many pairs, as in R and scipy.
const int exact_p_pairs = 50;

double normal_cdf(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The z with normal_cdf(z) = probability, by bisection: called a few
// times per comparison, so plainness beats speed.
double normal_quantile(double probability)
{
    double low = -40.0;
    double high = 40.0;
    for (int step = 0; step < 200; ++step) {
        double middle = 0.5 * (low + high);
        (normal_cdf(middle) < probability ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

double median_of_sorted(const std::vector<double> &sorted)
{
    size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

/*
 * The rank of the interval's ends among the sorted averages (one-based),
 * as R's qsignrank/qwilcox give it: the smallest q whose lower tail
 * reaches half the excluded share; at least 1. The coverage of the interval
 * [sorted[q - 1], sorted[M - q]] is one less twice the tail below q.
 */
struct EndRank {
    long rank = 1;
    double coverage = 0.0;
};

EndRank end_rank_exact(const std::vector<double> &distribution, double confidence)
{
    double half_alpha = (1.0 - confidence) / 2.0;
    double below = 0.0; // P(statistic <= q - 1)
    long q = 0;
    while (q < static_cast<long>(distribution.size()) &&
           below + distribution[static_cast<size_t>(q)] < half_alpha) {
        below += distribution[static_cast<size_t>(q)];
        ++q;
    }
    EndRank end;
    if (q == 0) {
        end.rank = 1;
        end.coverage = 1.0 - 2.0 * distribution[0];
    } else {
        end.rank = q;
        end.coverage = 1.0 - 2.0 * below;
    }
    return end;
}

EndRank end_rank_normal(double mean, double deviation, double confidence)
{
    double z = normal_quantile(1.0 - (1.0 - confidence) / 2.0);
    EndRank end;
    end.rank = std::max(1L, static_cast<long>(std::floor(mean - z * deviation)));
    end.coverage = confidence;
    return end;
}

void set_interval(Shift *shift, std::vector<double> &averages, const EndRank &end, double confidence)
{
    std::sort(averages.begin(), averages.end());
    long count = static_cast<long>(averages.size());
    long rank = std::min(end.rank, (count + 1) / 2);
    shift->estimate = median_of_sorted(averages);
    shift->low = averages[static_cast<size_t>(rank - 1)];
    shift->high = averages[static_cast<size_t>(count - rank)];
    shift->confidence = end.coverage;
    shift->reaches_confidence = end.coverage >= confidence - 1e-12;
}

// Mid-ranks of the absolute values and the sum of t^3 - t over their ties.
std::vector<double> absolute_ranks(const std::vector<double> &values, double *tie_term)
{
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return std::fabs(values[a]) < std::fabs(values[b]); });
    std::vector<double> ranks(values.size());
    *tie_term = 0.0;
    for (size_t start = 0; start < order.size();) {
        size_t end = start + 1;
        while (end < order.size() && std::fabs(values[order[end]]) == std::fabs(values[order[start]]))
            ++end;
        double mid_rank = 0.5 * static_cast<double>(start + 1 + end);
        for (size_t k = start; k < end; ++k)
            ranks[order[k]] = mid_rank;
        double t = static_cast<double>(end - start);
        *tie_term += t * t * t - t;
        start = end;
    }
    return ranks;
}

double signed_rank_p_value(const std::vector<double> &values)
{
    double tie_term = 0.0;
    std::vector<double> ranks = absolute_ranks(values, &tie_term);
    double statistic = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        statistic += values[i] > 0.0 ? ranks[i] : 0.0;
    double n = static_cast<double>(values.size());
    double mean = n * (n + 1.0) / 4.0;

    if (values.size() < static_cast<size_t>(exact_p_pairs) && tie_term == 0.0) {
        std::vector<double> distribution = signed_rank_distribution(static_cast<int>(values.size()));
        long v = std::lround(statistic);
        double tail = 0.0;
        for (long s = 0; s < static_cast<long>(distribution.size()); ++s) {
            if (statistic > mean ? s >= v : s <= v)
                tail += distribution[static_cast<size_t>(s)];
        }
        return std::min(1.0, 2.0 * tail);
    }

    double variance = n * (n + 1.0) * (2.0 * n + 1.0) / 24.0 - tie_term / 48.0;
    if (variance <= 0.0)
        return 1.0;
    double z = statistic - mean;
    double correction = z > 0.0 ? 0.5 : (z < 0.0 ? -0.5 : 0.0);
    z = (z - correction) / std::sqrt(variance);
    return std::min(1.0, 2.0 * std::min(normal_cdf(z), normal_cdf(-z)));
}

} // namespace

std::vector<double> signed_rank_distribution(int n)
{
    size_t largest = static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2;
    std::vector<double> distribution(largest + 1, 0.0);
    distribution[0] = 1.0;
    size_t reach = 0;
    for (size_t k = 1; k <= static_cast<size_t>(n); ++k) {
        reach += k;
        // Rank k is positive or negative with probability one half each.
        for (size_t s = reach; s >= 1; --s)
            distribution[s] = 0.5 * (distribution[s] + (s >= k ? distribution[s - k] : 0.0));
        distribution[0] *= 0.5;
    }
    return distribution;
}

/*
 * The counts of U are the coefficients of the Gaussian binomial
 * [m + n choose m](q) = prod over k = 1..m of (1 - q^(n + k)) / (1 - q^k);
 * each step multiplies by the numerator and divides by the denominator,
 * which keeps every coefficient a whole count.
 */
std::vector<double> rank_sum_distribution(int m, int n)
{
    size_t largest = static_cast<size_t>(m) * static_cast<size_t>(n);
    std::vector<double> counts(largest + 1, 0.0);
    counts[0] = 1.0;
    size_t degree = 0;
    for (size_t k = 1; k <= static_cast<size_t>(m); ++k) {
        size_t up = static_cast<size_t>(n) + k;
        degree += static_cast<size_t>(n);
        // Terms beyond the final degree are not needed: the division
        // below reads only up to it.
        for (size_t s = degree; s >= up && s <= degree; --s)
            counts[s] -= counts[s - up];
        for (size_t s = k; s <= degree; ++s)
            counts[s] += counts[s - k];
    }
    double total = std::accumulate(counts.begin(), counts.end(), 0.0);
    for (double &count : counts)
        count /= total;
    return counts;
}

Shift paired_shift(const std::vector<double> &differences, double confidence)
{
    std::vector<double> values;
    for (double difference : differences) {
        if (difference != 0.0)
            values.push_back(difference);
    }
    Shift shift;
    shift.count = static_cast<int>(values.size());
    if (values.empty()) {
        // Every pair equal: no shift at all, as sure as the pairs are many.
        shift.confidence = 1.0;
        shift.reaches_confidence = differences.size() >= minimum_pairs;
        return shift;
    }

    std::vector<double> averages;
    averages.reserve(values.size() * (values.size() + 1) / 2);
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = i; j < values.size(); ++j)
            averages.push_back(0.5 * (values[i] + values[j]));

    double n = static_cast<double>(values.size());
    EndRank end = shift.count <= largest_exact_pairs
                      ? end_rank_exact(signed_rank_distribution(shift.count), confidence)
                      : end_rank_normal(n * (n + 1.0) / 4.0, std::sqrt(n * (n + 1.0) * (2.0 * n + 1.0) / 24.0),
                                        confidence);
    set_interval(&shift, averages, end, confidence);
    shift.p_value = signed_rank_p_value(values);
    return shift;
}

Shift separate_shift(const std::vector<double> &baseline, const std::vector<double> &candidate, double confidence)
{
    Shift shift;
    if (baseline.empty() || candidate.empty())
        return shift;
    shift.count = static_cast<int>(std::min(baseline.size(), candidate.size()));

    std::vector<double> differences;
    differences.reserve(baseline.size() * candidate.size());
    for (double b : baseline)
        for (double c : candidate)
            differences.push_back(c - b);

    double m = static_cast<double>(baseline.size());
    double n = static_cast<double>(candidate.size());
    EndRank end = m * n <= largest_exact_products
                      ? end_rank_exact(rank_sum_distribution(static_cast<int>(baseline.size()),
                                                             static_cast<int>(candidate.size())),
                                       confidence)
                      : end_rank_normal(m * n / 2.0, std::sqrt(m * n * (m + n + 1.0) / 12.0), confidence);
    set_interval(&shift, differences, end, confidence);
    shift.p_value = mann_whitney_u(baseline, candidate).p_value;
    return shift;
}

} // namespace sweep
