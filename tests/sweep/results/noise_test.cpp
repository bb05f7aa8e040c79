// The signs of a noisy machine: two clusters among a cell's runs, and a
// spread too wide for comparisons to resolve.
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

TEST(Resolution, GrowsWithTheSpreadAndShrinksWithTheRuns)
{
    // 1.96 x sqrt(2 / 9) x 1.4826 x 2 %.
    EXPECT_NEAR(resolvable_percent(1000.0, 20.0, 9), 2.7394, 1e-3);
    EXPECT_NEAR(resolvable_percent(1000.0, 20.0, 36), 2.7394 / 2.0, 1e-3);
    EXPECT_EQ(resolvable_percent(1000.0, 20.0, 0), 0.0);
    EXPECT_EQ(resolvable_percent(0.0, 20.0, 9), 0.0);
}
