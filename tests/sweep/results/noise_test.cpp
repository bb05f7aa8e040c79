// The signs of a noisy machine: two clusters among a cell's runs, and a
// spread too wide for comparisons to resolve.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/results/noise.h"

using namespace sweep;

namespace {

std::vector<double> lognormal(std::mt19937_64 *generator, int n, double median, double spread)
{
    std::normal_distribution<double> normal(std::log(median), spread);
    std::vector<double> rates;
    for (int i = 0; i < n; ++i)
        rates.push_back(std::exp(normal(*generator)));
    return rates;
}

// The rule as its comment states it, every split's means and squares summed
// afresh: the answer the one-pass clustering must give.
Clusters clusters_by_definition(const std::vector<double> &rates)
{
    std::vector<double> logs;
    for (double rate : rates)
        if (rate > 0.0)
            logs.push_back(std::log(rate));
    std::sort(logs.begin(), logs.end());
    size_t n = logs.size();
    Clusters clusters;
    if (n < 9)
        return clusters;
    size_t least = std::max<size_t>(3, (n + 9) / 10);
    double best = 0.0;
    size_t split = 0;
    for (size_t k = least; k + least <= n; ++k) {
        double low = 0.0, high = 0.0, squares = 0.0;
        for (size_t i = 0; i < n; ++i)
            (i < k ? low : high) += logs[i];
        low /= static_cast<double>(k);
        high /= static_cast<double>(n - k);
        for (size_t i = 0; i < n; ++i)
            squares += (logs[i] - (i < k ? low : high)) * (logs[i] - (i < k ? low : high));
        double pooled = std::sqrt(squares / static_cast<double>(n - 2));
        double separation = pooled > 0.0 ? (high - low) / pooled : (high > low ? HUGE_VAL : 0.0);
        if (separation > best) {
            best = separation;
            split = k;
        }
    }
    if (best >= 6.0) {
        clusters.found = true;
        clusters.low_runs = static_cast<int>(split);
        clusters.high_runs = static_cast<int>(n - split);
    }
    return clusters;
}

} // namespace

// Runs that switch between 2050 and 3100 fps, as this machine's do.
TEST(Clusters, TwoSpeedsAreFoundAndNamed)
{
    std::vector<double> rates = {2050, 2010, 3120, 2090, 3080, 2040, 3150, 2070, 2030, 3100};
    Clusters clusters = find_clusters(rates);
    ASSERT_TRUE(clusters.found);
    EXPECT_EQ(clusters.low_runs, 6);
    EXPECT_EQ(clusters.high_runs, 4);
    EXPECT_NEAR(clusters.low_median, 2045.0, 0.5);
    EXPECT_NEAR(clusters.high_median, 3110.0, 0.5);
    EXPECT_EQ(clusters_text(clusters), "2 clusters, 6 runs near 2045 fps and 4 near 3110 fps (52 % apart)");
}

TEST(Clusters, NoneInOneSpreadTooFewRunsOrTwoOutliers)
{
    std::mt19937_64 generator(20);
    int found = 0;
    for (int trial = 0; trial < 200; ++trial)
        found += find_clusters(lognormal(&generator, 20, 2500, 0.05)).found ? 1 : 0;
    EXPECT_EQ(found, 0);
    // Eight runs are too few to tell; two far runs are outliers, not a cluster.
    EXPECT_FALSE(find_clusters({2050, 2010, 3120, 2090, 3080, 2040, 3150, 2070}).found);
    EXPECT_FALSE(find_clusters({2050, 2010, 2090, 2040, 2070, 2030, 2060, 2020, 3100, 3150}).found);
    EXPECT_FALSE(find_clusters({}).found);
    EXPECT_FALSE(find_clusters(std::vector<double>(12, 2000.0)).found);
}

// On random cells of one speed and of two, of every size up to 200 runs,
// with repeated values and failed runs among them, the clustering finds
// what the rule's definition does.
TEST(Clusters, OnePassFindsWhatTheDefinitionFinds)
{
    std::mt19937_64 generator(27);
    std::uniform_int_distribution<int> size(0, 200), share(0, 100);
    int found = 0;
    for (int trial = 0; trial < 400; ++trial) {
        int n = size(generator);
        double spread = trial % 3 == 0 ? 0.02 : 0.06;
        std::vector<double> rates = lognormal(&generator, n, 2050, spread);
        int fast = share(generator);
        for (int i = 0; i < n; ++i) {
            if (trial % 2 && share(generator) < fast)
                rates[static_cast<size_t>(i)] *= 1.5;
            if (trial % 5 == 0)
                rates[static_cast<size_t>(i)] = std::round(rates[static_cast<size_t>(i)] / 200.0) * 200.0;
            if (trial % 7 == 0 && i % 9 == 0)
                rates[static_cast<size_t>(i)] = 0.0;
        }
        Clusters expected = clusters_by_definition(rates), got = find_clusters(rates);
        ASSERT_EQ(got.found, expected.found) << "trial " << trial;
        EXPECT_EQ(got.low_runs, expected.low_runs) << "trial " << trial;
        EXPECT_EQ(got.high_runs, expected.high_runs) << "trial " << trial;
        found += got.found ? 1 : 0;
    }
    // Both answers occur among the cases.
    EXPECT_GT(found, 40);
    EXPECT_LT(found, 360);
}

TEST(Resolution, GrowsWithTheSpreadAndShrinksWithTheRuns)
{
    // 1.96 x sqrt(2 / 9) x 1.4826 x 2 %.
    EXPECT_NEAR(resolvable_percent(1000.0, 20.0, 9), 2.7394, 1e-3);
    EXPECT_NEAR(resolvable_percent(1000.0, 20.0, 36), 2.7394 / 2.0, 1e-3);
    EXPECT_EQ(resolvable_percent(1000.0, 20.0, 0), 0.0);
    EXPECT_EQ(resolvable_percent(0.0, 20.0, 9), 0.0);
}
