// Finding clusters and the resolution of a cell's runs.
#include "sweep/results/noise.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/model/statistics.h"

namespace sweep {

const char *const noisy_machine_remedy =
    "more runs help a wide spread (--runs N, or --until PCT), not clusters; a quieter machine helps both "
    "(--cpus auto, nothing else running); counting instead of timing (--counted) is free of both, but a "
    "count is a model of cost: it answers exactly whether the same code does more or less work (a change "
    "to the benchmark, its sprites or its screen), not which of two code paths is faster (runtimes, depths): "
    "there it disagreed with this machine's time by up to 2.3 times and inverted the ranking of depths "
    "(tools/measure/count-vs-time.sh)";

namespace {

// Means and sums of squares about them of each prefix of values, by
// Welford's update: one pass, and exactly 0 where a prefix holds one value
// many times. moments[k] is the prefix of k values.
struct Moments {
    double mean = 0.0, squares = 0.0;
};

// The result has one entry more than the input: moments[0] is the empty prefix, so the index is
// the number of values covered.
template <class Iterator> std::vector<Moments> running_moments(Iterator first, Iterator last)
{
    std::vector<Moments> moments(1);
    Moments current;
    double count = 0.0;
    for (Iterator value = first; value != last; ++value) {
        count += 1.0;
        double delta = *value - current.mean;
        current.mean += delta / count;
        // One factor is taken from the old mean, the other from the new one, so the mean has to be
        // updated between them. For 2 then 4, delta is 2, the mean becomes 3 and squares grows by
        // 2 x 1 = 2.
        current.squares += delta * (*value - current.mean);
        moments.push_back(current);
    }
    return moments;
}

} // namespace

Clusters find_clusters(const std::vector<double> &rates)
{
    Clusters clusters;
    std::vector<double> logs;
    // In logs a distance is a ratio, so 2000 against 3000 fps lies as far apart as 200 against
    // 300.
    for (double rate : rates)
        if (rate > 0.0)
            logs.push_back(std::log(rate));
    size_t n = logs.size();
    // Counted after the rates of 0 or less are dropped, so 10 runs with two of them at 0 are too
    // few.
    if (n < 9)
        return clusters;
    std::sort(logs.begin(), logs.end());
    // The tenth is rounded up: 9 runs need 3 on each side, 41 runs need 5.
    size_t least = std::max<size_t>(3, (n + 9) / 10);
    // Every split from the moments of its two sides: linear after the sort.
    std::vector<Moments> lows = running_moments(logs.begin(), logs.end());
    // Built from the fastest run downwards, so highs[n - k] covers exactly the runs that lows[k]
    // leaves out.
    std::vector<Moments> highs = running_moments(logs.rbegin(), logs.rend());
    double best = 0.0;
    size_t split = 0;
    for (size_t k = least; k + least <= n; ++k) {
        const Moments &low = lows[k], &high = highs[n - k];
        // Divided by n - 2 because each side's mean was itself estimated from the runs.
        double pooled = std::sqrt((low.squares + high.squares) / static_cast<double>(n - 2));
        // With no spread inside either group, two different means count as infinitely far apart,
        // while runs that are all equal give 0 and never form clusters.
        double separation = pooled > 0.0 ? (high.mean - low.mean) / pooled
                                         : (high.mean > low.mean ? HUGE_VAL : 0.0);
        if (separation > best) {
            best = separation;
            split = k;
        }
    }
    if (best < 6.0)
        return clusters;
    clusters.found = true;
    clusters.low_runs = static_cast<int>(split);
    clusters.high_runs = static_cast<int>(n - split);
    // The logs are sorted, so cutting at split yields the two groups; their medians are taken in
    // logs and turned back into frame rates by exp.
    std::vector<double> low(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(split));
    std::vector<double> high(logs.begin() + static_cast<std::ptrdiff_t>(split), logs.end());
    clusters.low_median = std::exp(quantile(low, 0.5));
    clusters.high_median = std::exp(quantile(high, 0.5));
    return clusters;
}

double resolvable_percent(double median, double median_absolute_deviation, int runs)
{
    // Written as a negation so that a NaN median also returns 0.
    if (runs < 1 || !(median > 0.0))
        return 0.0;
    // A median of 2000 with a deviation of 20 is a spread of 1.48 %; with 8 runs the factor is
    // 1.96 x 0.5, so about 1.45 % can be resolved.
    double spread = 1.4826 * median_absolute_deviation / median * 100.0;
    return 1.96 * std::sqrt(2.0 / runs) * spread;
}

// Call it only when found is set: the medians are 0 otherwise and their ratio means nothing.
std::string clusters_text(const Clusters &clusters)
{
    return fmt::format("2 clusters, {} runs near {:.0f} fps and {} near {:.0f} fps ({:.0f} % apart)",
                       clusters.low_runs, clusters.low_median, clusters.high_runs, clusters.high_median,
                       100.0 * (clusters.high_median / clusters.low_median - 1.0));
}

std::string clustered_cells_line(const std::vector<std::string> &clustered)
{
    // Keeps the joined range within a list shorter than three; the count in the line still covers
    // every cell given.
    size_t named = std::min<size_t>(3, clustered.size());
    return fmt::format("noisy machine: {} cell(s) ran at two speeds, {}{}; {}", clustered.size(),
                       fmt::join(clustered.begin(), clustered.begin() + static_cast<std::ptrdiff_t>(named), "; "),
                       clustered.size() > named ? "; ..." : "", noisy_machine_remedy);
}

} // namespace sweep
