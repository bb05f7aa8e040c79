// Hodges-Lehmann estimates, intervals and rank tests against R's examples
// of wilcox.test; the intervals and coverages were worked out independently
// by enumerating every sign pattern and every split of the values.
#include "sweep/compare/comparison_statistics.h"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

using namespace sweep;

namespace {

// R: x <- c(1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30),
// y <- c(0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29).
std::vector<double> paired_differences()
{
    const double x[] = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30};
    const double y[] = {0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29};
    std::vector<double> differences;
    for (size_t i = 0; i < 9; ++i)
        differences.push_back(x[i] - y[i]);
    return differences;
}

} // namespace

TEST(NullDistributions, AreTheCountsOfEveryPatternOverTheirNumber)
{
    // Signed ranks of 4: sums 0..10 in 1,1,1,2,2,2,2,2,1,1,1 of 16 ways.
    std::vector<double> signed_ranks = signed_rank_distribution(4);
    const double ways[] = {1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1};
    ASSERT_EQ(signed_ranks.size(), 11u);
    for (size_t s = 0; s < signed_ranks.size(); ++s)
        EXPECT_DOUBLE_EQ(signed_ranks[s], ways[s] / 16.0) << "sum " << s;

    // U of 2 and 2 values: 1,1,2,1,1 of C(4, 2) = 6 splits.
    std::vector<double> u = rank_sum_distribution(2, 2);
    const double splits[] = {1, 1, 2, 1, 1};
    ASSERT_EQ(u.size(), 5u);
    for (size_t s = 0; s < u.size(); ++s)
        EXPECT_DOUBLE_EQ(u[s], splits[s] / 6.0) << "U " << s;

    for (auto [m, n] : {std::pair{9, 12}, std::pair{30, 30}}) {
        std::vector<double> larger = rank_sum_distribution(m, n);
        EXPECT_NEAR(std::accumulate(larger.begin(), larger.end(), 0.0), 1.0, 1e-12);
        EXPECT_NEAR(larger.front(), larger.back(), 1e-18); // symmetric about m n / 2
    }
}

TEST(PairedShift, MatchesRsSignedRankExample)
{
    Shift shift = paired_shift(paired_differences());
    EXPECT_EQ(shift.count, 9);
    EXPECT_NEAR(shift.p_value, 0.0390625, 1e-12); // R: V = 40, one-sided p = 0.01953
    EXPECT_NEAR(shift.estimate, 0.46, 1e-12);
    EXPECT_NEAR(shift.low, 0.01, 1e-12);
    EXPECT_NEAR(shift.high, 0.786, 1e-12);
    EXPECT_NEAR(shift.confidence, 0.9609375, 1e-12);
    EXPECT_TRUE(shift.reaches_confidence);
}

// Ties take the normal approximation with tie and continuity corrections.
TEST(PairedShift, TiesUseTheCorrectedNormalApproximation)
{
    Shift shift = paired_shift({1, 2, 2, 3, -1, 4, 4, 5, 6, -2, 7, 8});
    EXPECT_NEAR(shift.p_value, 0.00946658737214549, 1e-12);
    EXPECT_DOUBLE_EQ(shift.estimate, 3.25);
}

TEST(PairedShift, TooFewPairsGiveTheWholeRangeBelowTheConfidence)
{
    Shift shift = paired_shift({0.01, 0.02, -0.005, 0.03, 0.015});
    EXPECT_DOUBLE_EQ(shift.low, -0.005);
    EXPECT_DOUBLE_EQ(shift.high, 0.03);
    EXPECT_NEAR(shift.confidence, 1.0 - 2.0 / 32.0, 1e-12);
    EXPECT_FALSE(shift.reaches_confidence);
}

TEST(PairedShift, ZeroDifferencesAreDroppedAndNoneLeftIsNoShift)
{
    Shift some = paired_shift({0.0, 0.01, 0.02, -0.005, 0.03, 0.015, 0.0});
    EXPECT_EQ(some.count, 5);
    Shift none = paired_shift({0.0, 0.0});
    EXPECT_EQ(none.count, 0);
    EXPECT_DOUBLE_EQ(none.p_value, 1.0);
    EXPECT_FALSE(none.reaches_confidence);
    // Six equal pairs are as many as a shift of zero needs.
    Shift equal = paired_shift(std::vector<double>(6, 0.0));
    EXPECT_DOUBLE_EQ(equal.low, 0.0);
    EXPECT_DOUBLE_EQ(equal.high, 0.0);
    EXPECT_TRUE(equal.reaches_confidence);
}

// Differences spread symmetrically about a shift give that shift exactly,
// however many pairs; beyond 400 the interval's ranks come from the normal
// distribution.
TEST(PairedShift, FindsASymmetricShiftAtAnySize)
{
    for (int n : {6, 60, 500}) {
        std::vector<double> differences;
        for (int i = 0; i < n; ++i)
            differences.push_back(-0.03 + (i % 2 ? 1 : -1) * 0.0001 * (i / 2 % 7 + 1));
        Shift shift = paired_shift(differences);
        EXPECT_NEAR(shift.estimate, -0.03, 1e-9) << n;
        EXPECT_LE(shift.low, -0.03) << n;
        EXPECT_GE(shift.high, -0.03) << n;
        EXPECT_LT(shift.high, 0.0) << n;
        EXPECT_TRUE(shift.reaches_confidence) << n;
    }
}

// R: x <- c(0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46),
// y <- c(1.15, 0.88, 0.90, 0.74, 1.21); W = 35, one-sided p = 0.1272.
TEST(SeparateShift, MatchesRsRankSumExample)
{
    Shift shift = separate_shift({1.15, 0.88, 0.90, 0.74, 1.21},
                                 {0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46});
    EXPECT_EQ(shift.count, 5);
    EXPECT_NEAR(shift.p_value, 0.2544122544122544, 1e-12);
    EXPECT_NEAR(shift.estimate, 0.305, 1e-12);
    EXPECT_NEAR(shift.low, -0.15, 1e-12);
    EXPECT_NEAR(shift.high, 0.76, 1e-12);
    EXPECT_NEAR(shift.confidence, 0.9600399600399601, 1e-12);
    EXPECT_TRUE(shift.reaches_confidence);
}

TEST(SeparateShift, ThreeRunsASideCannotReachTheConfidence)
{
    EXPECT_FALSE(separate_shift({1, 2, 3}, {4, 5, 6}).reaches_confidence);
    EXPECT_TRUE(separate_shift({1, 2, 3, 4}, {5, 6, 7, 8}).reaches_confidence);
    Shift empty = separate_shift({}, {1, 2});
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(empty.reaches_confidence);
}
