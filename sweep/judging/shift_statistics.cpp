// Hodges-Lehmann estimates and intervals with their rank tests, and the
// tests of runs at 0 fps.
#include "sweep/judging/shift_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <utility>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

// Beyond these sizes the null distributions are taken as normal.
const int largest_exact_pairs = 400;
const long long largest_exact_products = 40000;
// The signed-rank p-value is exact below this many pairs, as in R and scipy.
const int exact_p_pairs = 50;

// ---------------------------------------------------------------------------
// Arithmetic on log rates that may be infinite

// c - b, 0 when both are the same infinity.
double difference(double c, double b)
{
    return c == b ? 0.0 : c - b;
}

// (a + b) / 2, 0 for minus and plus infinity.
double half_sum(double a, double b)
{
    if (std::isinf(a) && std::isinf(b) && a != b)
        return 0.0;
    return 0.5 * a + 0.5 * b;
}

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

// ---------------------------------------------------------------------------
// Selection among the averages or differences
//
// Both are sorted matrices once the values are sorted: along a row the
// entries rise, and from row to row too. The k-th smallest is found as in
// Monahan's algorithm (ACM TOMS 10, 1984): a pivot drawn from the entries
// still in play, a count of the entries below it in one pass over the rows
// (the boundary moves one way only), and the rows cut down to the side the
// k-th lies on, until few enough are left to sort.

// The two-sample matrix: row i is c_j - b_i over j, rising in j and
// falling in i (b and c sorted).
struct DifferenceMatrix {
    const std::vector<double> &b;
    const std::vector<double> &c;

    size_t rows() const { return b.size(); }
    size_t begin(size_t) const { return 0; }
    size_t end(size_t) const { return c.size(); }
    double at(size_t i, size_t j) const { return difference(c[j], b[i]); }

    // Per row, the first column whose entry is not below the pivot (or, with
    // inclusive, is above it). Rising rows i move that column right.
    void bounds(double pivot, bool inclusive, std::vector<size_t> *first) const
    {
        size_t j = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            while (j < c.size() && (inclusive ? at(i, j) <= pivot : at(i, j) < pivot))
                ++j;
            (*first)[i] = j;
        }
    }
};

// The Walsh averages: row i is (a_i + a_j) / 2 for j >= i (a sorted).
struct WalshMatrix {
    const std::vector<double> &a;

    size_t rows() const { return a.size(); }
    size_t begin(size_t i) const { return i; }
    size_t end(size_t) const { return a.size(); }
    double at(size_t i, size_t j) const { return half_sum(a[i], a[j]); }

    // Over the whole symmetric matrix the boundary moves left as i rises;
    // each row's part of the triangle starts at i.
    void bounds(double pivot, bool inclusive, std::vector<size_t> *first) const
    {
        size_t j = a.size();
        for (size_t i = 0; i < a.size(); ++i) {
            while (j > 0 && (inclusive ? at(i, j - 1) > pivot : at(i, j - 1) >= pivot))
                --j;
            (*first)[i] = std::max(j, i);
        }
    }
};

template <typename Matrix> double select_entry(const Matrix &matrix, unsigned long long k)
{
    size_t rows = matrix.rows();
    std::vector<size_t> low(rows);
    std::vector<size_t> high(rows);
    for (size_t i = 0; i < rows; ++i) {
        low[i] = matrix.begin(i);
        high[i] = matrix.end(i);
    }
    unsigned long long below = 0; // entries left of low, all smaller than the k-th
    std::vector<size_t> less(rows);
    std::vector<size_t> not_more(rows);
    // A fixed seed: the pivots change only how fast the answer is found.
    std::mt19937_64 random(0x5eed);
    for (;;) {
        unsigned long long left = 0;
        for (size_t i = 0; i < rows; ++i)
            left += high[i] - low[i];
        if (left <= 4 * static_cast<unsigned long long>(rows) + 64) {
            std::vector<double> entries;
            entries.reserve(left);
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = low[i]; j < high[i]; ++j)
                    entries.push_back(matrix.at(i, j));
            auto nth = entries.begin() + static_cast<long>(k - below);
            std::nth_element(entries.begin(), nth, entries.end());
            return *nth;
        }
        unsigned long long pick = std::uniform_int_distribution<unsigned long long>(0, left - 1)(random);
        size_t row = 0;
        while (pick >= high[row] - low[row]) {
            pick -= high[row] - low[row];
            ++row;
        }
        double pivot = matrix.at(row, low[row] + pick);

        matrix.bounds(pivot, false, &less);
        matrix.bounds(pivot, true, &not_more);
        unsigned long long count_less = 0;
        unsigned long long count_not_more = 0;
        for (size_t i = 0; i < rows; ++i) {
            count_less += less[i] - matrix.begin(i);
            count_not_more += not_more[i] - matrix.begin(i);
        }
        if (k < count_less) {
            for (size_t i = 0; i < rows; ++i)
                high[i] = std::min(high[i], less[i]);
        } else if (k >= count_not_more) {
            // Every entry up to the pivot comes before the k-th.
            for (size_t i = 0; i < rows; ++i)
                low[i] = std::max(low[i], not_more[i]);
            below = count_not_more;
        } else {
            return pivot;
        }
    }
}

// The median of the entries, the mean of the middle two when they are even.
template <typename Matrix> double median_entry(const Matrix &matrix, unsigned long long count)
{
    if (count % 2)
        return select_entry(matrix, count / 2);
    return half_sum(select_entry(matrix, count / 2 - 1), select_entry(matrix, count / 2));
}

// ---------------------------------------------------------------------------
// Null distributions

/*
 * Whole counts modulo 2^448, enough for every count of U up to 40,000
 * products: the largest, C(400, 200), is below 2^396. Sums and differences
 * modulo 2^448 are exact wherever the final counts are, whatever the
 * intermediate ones, so the counts come out exact where doubles lost them
 * to cancellation (from about 120 runs a side).
 */
struct WideCount {
    std::array<uint64_t, 7> limbs{};

    void add(const WideCount &other)
    {
        uint64_t carry = 0;
        for (size_t i = 0; i < limbs.size(); ++i) {
            uint64_t sum = limbs[i] + other.limbs[i];
            uint64_t carried = sum + carry;
            carry = static_cast<uint64_t>(sum < limbs[i]) + static_cast<uint64_t>(carried < sum);
            limbs[i] = carried;
        }
    }
    void subtract(const WideCount &other)
    {
        uint64_t borrow = 0;
        for (size_t i = 0; i < limbs.size(); ++i) {
            uint64_t difference = limbs[i] - other.limbs[i];
            uint64_t borrowed = difference - borrow;
            borrow = static_cast<uint64_t>(limbs[i] < other.limbs[i]) + static_cast<uint64_t>(difference < borrow);
            limbs[i] = borrowed;
        }
    }
    double value() const
    {
        double sum = 0.0;
        for (size_t i = limbs.size(); i-- > 0;)
            sum = sum * 18446744073709551616.0 + static_cast<double>(limbs[i]);
        return sum;
    }
};

/*
 * The rank of the interval's ends among the sorted averages (one-based),
 * as R's qsignrank/qwilcox give it: the smallest q whose lower tail
 * reaches half the excluded share; at least 1. The coverage of the interval
 * [sorted[q - 1], sorted[M - q]] is one less twice the tail below q.
 */
struct EndRank {
    long long rank = 1;
    double coverage = 0.0;
};

EndRank end_rank_exact(const std::vector<double> &distribution, double confidence)
{
    double half_alpha = (1.0 - confidence) / 2.0;
    double below = 0.0; // P(statistic <= q - 1)
    size_t q = 0;
    while (q < distribution.size() && below + distribution[q] < half_alpha) {
        below += distribution[q];
        ++q;
    }
    EndRank end;
    if (q == 0) {
        end.rank = 1;
        end.coverage = 1.0 - 2.0 * distribution[0];
    } else {
        end.rank = static_cast<long long>(q);
        end.coverage = 1.0 - 2.0 * below;
    }
    return end;
}

EndRank end_rank_normal(double mean, double deviation, double confidence)
{
    double z = normal_quantile(1.0 - (1.0 - confidence) / 2.0);
    EndRank end;
    end.rank = std::max(1LL, static_cast<long long>(std::floor(mean - z * deviation)));
    end.coverage = confidence;
    return end;
}

// One distribution is made per size of cell; cells of a sweep share their
// sizes, and 200 by 200 runs or 400 pairs take some hundredths of a second.
const std::vector<double> &cached_signed_rank_distribution(int n)
{
    static std::map<int, std::vector<double>> made;
    auto found = made.find(n);
    if (found != made.end())
        return found->second;
    if (made.size() >= 16)
        made.clear();
    return made.emplace(n, signed_rank_distribution(n)).first->second;
}

const std::vector<double> &cached_rank_sum_distribution(int m, int n)
{
    static std::map<std::pair<int, int>, std::vector<double>> made;
    auto key = std::pair{std::min(m, n), std::max(m, n)};
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    if (made.size() >= 16)
        made.clear();
    return made.emplace(key, rank_sum_distribution(m, n)).first->second;
}

// ---------------------------------------------------------------------------
// p-values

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

// The values are the differences other than zero; zeros_dropped says
// whether there were any, which rules the exact distribution out.
double signed_rank_p_value(const std::vector<double> &values, bool zeros_dropped)
{
    double tie_term = 0.0;
    std::vector<double> ranks = absolute_ranks(values, &tie_term);
    double statistic = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        statistic += values[i] > 0.0 ? ranks[i] : 0.0;
    double n = static_cast<double>(values.size());
    double mean = n * (n + 1.0) / 4.0;

    if (values.size() < static_cast<size_t>(exact_p_pairs) && tie_term == 0.0 && !zeros_dropped) {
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

double log_choose(int n, int k)
{
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

} // namespace

// ---------------------------------------------------------------------------
// Null distributions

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
 * which keeps every coefficient a whole count. The smaller size takes the
 * steps; the counts are the same either way.
 */
std::vector<double> rank_sum_distribution(int m, int n)
{
    size_t steps = static_cast<size_t>(std::min(m, n));
    size_t other = static_cast<size_t>(std::max(m, n));
    size_t largest = steps * other;
    std::vector<WideCount> counts(largest + 1);
    counts[0].limbs[0] = 1;
    size_t degree = 0;
    for (size_t k = 1; k <= steps; ++k) {
        size_t up = other + k;
        degree += other;
        // Terms beyond the final degree are not needed: the division
        // below reads only up to it.
        for (size_t s = degree; s >= up && s <= degree; --s)
            counts[s].subtract(counts[s - up]);
        for (size_t s = k; s <= degree; ++s)
            counts[s].add(counts[s - k]);
    }
    std::vector<double> distribution(largest + 1);
    double total = 0.0;
    for (size_t s = 0; s <= largest; ++s) {
        distribution[s] = counts[s].value();
        total += distribution[s];
    }
    for (double &probability : distribution)
        probability /= total;
    return distribution;
}

// ---------------------------------------------------------------------------
// Selection

double walsh_average_at(const std::vector<double> &values, long long k)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return select_entry(WalshMatrix{sorted}, static_cast<unsigned long long>(k));
}

double difference_at(const std::vector<double> &baseline, const std::vector<double> &candidate, long long k)
{
    std::vector<double> b = baseline;
    std::vector<double> c = candidate;
    std::sort(b.begin(), b.end());
    std::sort(c.begin(), c.end());
    return select_entry(DifferenceMatrix{b, c}, static_cast<unsigned long long>(k));
}

// ---------------------------------------------------------------------------
// Shifts

namespace {

// The estimate and the interval's ends from the matrix of count entries.
template <typename Matrix>
void set_interval(Shift *shift, const Matrix &matrix, unsigned long long count, const EndRank &end,
                  double confidence)
{
    unsigned long long rank = std::min(static_cast<unsigned long long>(end.rank), (count + 1) / 2);
    shift->estimate = median_entry(matrix, count);
    shift->low = select_entry(matrix, rank - 1);
    shift->high = select_entry(matrix, count - rank);
    shift->confidence = end.coverage;
    shift->reaches_confidence = end.coverage >= confidence - 1e-12;
}

} // namespace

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
        // Every pair equal: a shift of zero, with no differences to rank.
        shift.confidence = 1.0;
        return shift;
    }

    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    double n = static_cast<double>(values.size());
    EndRank end = shift.count <= largest_exact_pairs
                      ? end_rank_exact(cached_signed_rank_distribution(shift.count), confidence)
                      : end_rank_normal(n * (n + 1.0) / 4.0, std::sqrt(n * (n + 1.0) * (2.0 * n + 1.0) / 24.0),
                                        confidence);
    unsigned long long count = static_cast<unsigned long long>(values.size()) * (values.size() + 1) / 2;
    set_interval(&shift, WalshMatrix{sorted}, count, end, confidence);
    shift.p_value = signed_rank_p_value(values, values.size() < differences.size());
    return shift;
}

Shift separate_shift(const std::vector<double> &baseline, const std::vector<double> &candidate, double confidence)
{
    Shift shift;
    if (baseline.empty() || candidate.empty())
        return shift;
    shift.count = static_cast<int>(std::min(baseline.size(), candidate.size()));

    std::vector<double> b = baseline;
    std::vector<double> c = candidate;
    std::sort(b.begin(), b.end());
    std::sort(c.begin(), c.end());
    long long products = static_cast<long long>(b.size()) * static_cast<long long>(c.size());
    double m = static_cast<double>(b.size());
    double n = static_cast<double>(c.size());
    EndRank end = products <= largest_exact_products
                      ? end_rank_exact(cached_rank_sum_distribution(static_cast<int>(b.size()),
                                                                    static_cast<int>(c.size())),
                                       confidence)
                      : end_rank_normal(m * n / 2.0, std::sqrt(m * n * (m + n + 1.0) / 12.0), confidence);
    set_interval(&shift, DifferenceMatrix{b, c}, static_cast<unsigned long long>(products), end, confidence);
    shift.p_value = mann_whitney_u(baseline, candidate).p_value;
    return shift;
}

// ---------------------------------------------------------------------------
// Runs at 0 fps

double paired_stall_p_value(int candidate_only, int baseline_only)
{
    int discordant = candidate_only + baseline_only;
    if (discordant == 0)
        return 1.0;
    int fewer = std::min(candidate_only, baseline_only);
    double tail = 0.0;
    for (int x = 0; x <= fewer; ++x)
        tail += std::exp(log_choose(discordant, x) - discordant * std::log(2.0));
    return std::min(1.0, 2.0 * tail);
}

/*
 * Every table with the same margins is weighed by its hypergeometric
 * probability; the p-value adds those no more likely than the observed one
 * (with R's relative tolerance of 1e-7 for equal weights).
 */
double separate_stall_p_value(int baseline_stalls, int baseline_runs, int candidate_stalls, int candidate_runs)
{
    int stalls = baseline_stalls + candidate_stalls;
    int runs = baseline_runs + candidate_runs;
    if (stalls == 0 || stalls == runs)
        return 1.0;
    auto weight = [&](int x) {
        return std::exp(log_choose(candidate_runs, x) + log_choose(baseline_runs, stalls - x) -
                        log_choose(runs, stalls));
    };
    double observed = weight(candidate_stalls);
    double p = 0.0;
    for (int x = std::max(0, stalls - baseline_runs); x <= std::min(stalls, candidate_runs); ++x) {
        double w = weight(x);
        if (w <= observed * (1.0 + 1e-7))
            p += w;
    }
    return std::min(1.0, p);
}

} // namespace sweep
