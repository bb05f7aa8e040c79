// Hodges-Lehmann estimates, intervals and rank tests against R's examples
// of wilcox.test; the intervals and coverages were worked out independently
// by enumerating every sign pattern and every split of the values.
#include "sweep/judging/shift_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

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
    // Equal pairs are no differences to rank: a shift of zero, but no
    // interval of 95 %, however many there are.
    Shift equal = paired_shift(std::vector<double>(6, 0.0));
    EXPECT_DOUBLE_EQ(equal.low, 0.0);
    EXPECT_DOUBLE_EQ(equal.high, 0.0);
    EXPECT_FALSE(equal.reaches_confidence);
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

// ---------------------------------------------------------------------------
// Large cells and the minimums, against R 4.2.2

namespace {

// The same numbers in R: base <- function(n) ((1:n * 7919) %% 10007) / 10007 * 0.2,
// cand <- function(n) ((1:n * 104729) %% 10009) / 10009 * 0.2 + 0.01 (no ties).
std::vector<double> r_baseline(int n)
{
    std::vector<double> values;
    for (int i = 1; i <= n; ++i)
        values.push_back(static_cast<double>(i * 7919 % 10007) / 10007 * 0.2);
    return values;
}

std::vector<double> r_candidate(int n)
{
    std::vector<double> values;
    for (int i = 1; i <= n; ++i)
        values.push_back(static_cast<double>(i * 104729 % 10009) / 10009 * 0.2 + 0.01);
    return values;
}

} // namespace

/*
 * R: w <- wilcox.test(cand(n), base(n), conf.int = TRUE, exact = TRUE) for
 * the interval, the estimate and the achieved coverage 1 - 2 pwilcox(qu - 1)
 * (qu = qwilcox(0.025, n, n): 6147, 9778, 17735); exact = FALSE for p, the
 * normal approximation this many runs take. Paired: wilcox.test(cand(n) -
 * base(n), conf.int = TRUE, exact = TRUE), and p with R's default.
 */
TEST(LargeCells, MatchRsExactIntervals)
{
    struct Case {
        int n;
        double low, high, estimate, coverage, p;
        double paired_low, paired_high, paired_estimate, paired_coverage, paired_p;
    };
    const Case cases[] = {
        {120, -0.0056395009456014222, 0.024706110957617933, 0.0095031013508847274, 0.95000896706369176,
         0.21246784572587579, -0.0063413695137152747, 0.024838434157135061, 0.008428011172477011,
         0.95027430169756599, 0.23807955894782404},
        {150, -0.0062723160427724522, 0.020700600298144765, 0.0072551245300235129, 0.95010944994001312,
         0.28602151281746352, -0.0079133583412382622, 0.021521822824732049, 0.0067869688740112045,
         0.9500569091246065, 0.32645801171345418},
        {200, -0.0026335144178174126, 0.020604264496119577, 0.0089414723111745642, 0.95002215653251199,
         0.12847562808026852, -0.0030592849167836375, 0.020018887468151843, 0.0084970646434197987,
         0.95003036870002544, 0.13901839011150102},
    };
    for (const Case &c : cases) {
        std::vector<double> baseline = r_baseline(c.n);
        std::vector<double> candidate = r_candidate(c.n);
        Shift separate = separate_shift(baseline, candidate);
        EXPECT_DOUBLE_EQ(separate.low, c.low) << c.n;
        EXPECT_DOUBLE_EQ(separate.high, c.high) << c.n;
        EXPECT_DOUBLE_EQ(separate.estimate, c.estimate) << c.n;
        EXPECT_NEAR(separate.confidence, c.coverage, 1e-12) << c.n;
        EXPECT_NEAR(separate.p_value, c.p, 1e-12) << c.n;
        EXPECT_TRUE(separate.reaches_confidence) << c.n;

        std::vector<double> differences;
        for (int i = 0; i < c.n; ++i)
            differences.push_back(candidate[static_cast<size_t>(i)] - baseline[static_cast<size_t>(i)]);
        Shift paired = paired_shift(differences);
        EXPECT_DOUBLE_EQ(paired.low, c.paired_low) << c.n;
        EXPECT_DOUBLE_EQ(paired.high, c.paired_high) << c.n;
        EXPECT_DOUBLE_EQ(paired.estimate, c.paired_estimate) << c.n;
        EXPECT_NEAR(paired.confidence, c.paired_coverage, 1e-12) << c.n;
        EXPECT_NEAR(paired.p_value, c.paired_p, 1e-12) << c.n;
    }
    // R: dwilcox(9777, 150, 150), the last count below the lower end.
    EXPECT_NEAR(rank_sum_distribution(150, 150)[9777] / 7.7886965196990752e-05, 1.0, 1e-12);
}

/*
 * The fewest runs are where the exact distribution reaches 95 %, whatever
 * the runs a side (R: 1 - 2 pwilcox(qu - 1, m, n), 1 - 2 psignrank(qu - 1,
 * n)): 3 against 10 and 1 against 40 do, 3 against 3 and 1 against 38 do
 * not; 6 differences other than zero do, and 6 pairs of which one is equal
 * are 5 differences, whose p is R's normal approximation
 * (wilcox.test(c(0, 0.01, 0.02, 0.005, 0.03, 0.015)): 0.0591, where the 5
 * alone give the exact 0.0625).
 */
TEST(Minimums, AreWhereTheExactDistributionReachesTheConfidence)
{
    struct Case {
        int baseline, candidate;
        bool reaches;
        double coverage;
    };
    const Case separate_cases[] = {
        {4, 4, true, 0.97142857142857142},
        {4, 10, true, 0.96403596403596403},
        {10, 4, true, 0.96403596403596403},
        {3, 10, true, 0.95104895104895104},
        {10, 3, true, 0.95104895104895104},
        {1, 40, true, 1.0 - 2.0 / 41.0},
        {3, 3, false, 0.9},
        {1, 38, false, 1.0 - 2.0 / 39.0},
        {2, 8, true, 1.0 - 2.0 / 45.0},
        {2, 7, false, 1.0 - 2.0 / 36.0},
    };
    for (const Case &c : separate_cases) {
        std::vector<double> baseline = r_baseline(c.baseline);
        std::vector<double> candidate = r_candidate(c.candidate);
        for (double &value : candidate)
            value += 1.0; // far apart: the interval lies wholly above 0
        Shift shift = separate_shift(baseline, candidate);
        EXPECT_EQ(shift.reaches_confidence, c.reaches) << c.baseline << " against " << c.candidate;
        EXPECT_NEAR(shift.confidence, c.coverage, 1e-12) << c.baseline << " against " << c.candidate;
        EXPECT_GT(shift.low, 0.0) << c.baseline << " against " << c.candidate;
    }

    // Three runs 22 % slower against ten, as R gives them:
    // wilcox.test(log(c), log(b), conf.int = TRUE, exact = TRUE).
    std::vector<double> b, c;
    for (double rate : {1000.0, 1012.0, 985.0, 1030.0, 995.0, 1008.0, 970.0, 1021.0, 990.0, 1003.0})
        b.push_back(std::log(rate));
    for (double rate : {780.0, 800.0, 765.0})
        c.push_back(std::log(rate));
    Shift three = separate_shift(b, c);
    EXPECT_TRUE(three.reaches_confidence);
    EXPECT_NEAR(three.low, -0.27802016154004416, 1e-12);
    EXPECT_NEAR(three.high, -0.21800215181379112, 1e-12);
    EXPECT_NEAR(three.estimate, -0.24995911378839875, 1e-12);
    EXPECT_NEAR(three.p_value, 0.006993006993006993, 1e-12);

    Shift six = paired_shift({0.01, 0.02, 0.005, 0.03, 0.015, 0.025});
    EXPECT_TRUE(six.reaches_confidence);
    EXPECT_NEAR(six.confidence, 0.96875, 1e-12);
    Shift five = paired_shift({0.01, 0.02, 0.005, 0.03, 0.015});
    EXPECT_FALSE(five.reaches_confidence);
    EXPECT_NEAR(five.confidence, 0.9375, 1e-12);
    EXPECT_NEAR(five.p_value, 0.0625, 1e-12);
    Shift with_zero = paired_shift({0.0, 0.01, 0.02, 0.005, 0.03, 0.015});
    EXPECT_EQ(with_zero.count, 5);
    EXPECT_FALSE(with_zero.reaches_confidence);
    EXPECT_NEAR(with_zero.p_value, 0.059058229090536735, 1e-12);
}

// ---------------------------------------------------------------------------
// Selection and runs at 0 fps

// Every k against the sorted list of all averages and differences, with
// ties and infinities (runs at 0 fps) among the values.
TEST(Selection, GivesEveryOrderStatisticOfTheWholeList)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(7);
    for (int trial = 0; trial < 60; ++trial) {
        std::uniform_int_distribution<int> size(1, 40);
        std::uniform_int_distribution<int> value(-5, 5);
        auto draw = [&](int n) {
            std::vector<double> values;
            for (int i = 0; i < n; ++i) {
                int v = value(random);
                values.push_back(v == 5 ? inf : v == -5 ? -inf : 0.25 * v);
            }
            return values;
        };
        std::vector<double> a = draw(size(random));
        std::vector<double> b = draw(size(random));
        std::vector<double> averages;
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = i; j < a.size(); ++j)
                averages.push_back(std::isinf(a[i]) && a[i] == -a[j] ? 0.0 : 0.5 * (a[i] + a[j]));
        std::vector<double> differences;
        for (double x : b)
            for (double y : a)
                differences.push_back(x == y ? 0.0 : y - x);
        std::sort(averages.begin(), averages.end());
        std::sort(differences.begin(), differences.end());
        for (size_t k = 0; k < averages.size(); ++k)
            ASSERT_EQ(walsh_average_at(a, static_cast<long long>(k)), averages[k]) << trial << " " << k;
        for (size_t k = 0; k < differences.size(); ++k)
            ASSERT_EQ(difference_at(b, a, static_cast<long long>(k)), differences[k]) << trial << " " << k;
    }
}

// A candidate at 0 fps in every run is as slow as can be: a shift of minus
// infinity with its whole interval there, in both kinds of comparison.
TEST(ZeroFps, IsTheSlowestMeasurement)
{
    const double inf = std::numeric_limits<double>::infinity();
    Shift paired = paired_shift(std::vector<double>(12, -inf));
    EXPECT_EQ(paired.estimate, -inf);
    EXPECT_EQ(paired.high, -inf);
    EXPECT_TRUE(paired.reaches_confidence);
    EXPECT_LT(paired.p_value, 0.001);
    Shift separate = separate_shift(r_baseline(12), std::vector<double>(12, -inf));
    EXPECT_EQ(separate.high, -inf);
    EXPECT_TRUE(separate.reaches_confidence);
    EXPECT_LT(separate.p_value, 0.001);

    // Half the rounds at 0 fps, the others 5 % faster: the ranks put the
    // estimate at minus infinity, and the stalls' own test finds them.
    std::vector<double> half(6, -inf);
    half.insert(half.end(), 6, std::log(1.05));
    Shift mixed = paired_shift(half);
    EXPECT_EQ(mixed.estimate, -inf);
    EXPECT_GT(mixed.high, 0.0);
}

// R: fisher.test(matrix(c(0, 12, 6, 6), 2)) and the others; binom.test(6, 6).
TEST(ZeroFps, StallTestsMatchR)
{
    EXPECT_NEAR(separate_stall_p_value(0, 12, 6, 12), 0.013729977116704824, 1e-12);
    EXPECT_NEAR(separate_stall_p_value(0, 12, 1, 12), 1.0, 1e-12);
    EXPECT_NEAR(separate_stall_p_value(9, 25, 2, 30), 0.015018081469069732, 1e-12);
    EXPECT_NEAR(separate_stall_p_value(0, 12, 0, 12), 1.0, 1e-12);
    EXPECT_NEAR(paired_stall_p_value(6, 0), 0.031250000000000007, 1e-12);
    EXPECT_NEAR(paired_stall_p_value(2, 5), 0.453125, 1e-12);
    EXPECT_NEAR(paired_stall_p_value(0, 0), 1.0, 1e-12);
}
