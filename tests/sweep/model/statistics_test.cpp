// Summaries of runs and the Mann-Whitney U test against values worked out
// independently (exact p-values by enumerating every split; R's example).
#include "sweep/model/statistics.h"

#include <gtest/gtest.h>

using namespace sweep;

// Quartiles interpolate linearly between sorted values. For 1 to 6 the lower one sits at index
// 0.25 * 5 = 1.25, giving 2.25, and the upper at 3.75, giving 4.75. The distances from the median
// 3.5 are 0.5, 0.5, 1.5, 1.5, 2.5 and 2.5, whose median is 1.5.
TEST(SummarizeRuns, MedianQuartilesAndMadOfAnEvenCount)
{
    RunSummary summary = summarize_runs({4.0, 1.0, 3.0, 2.0, 6.0, 5.0});
    EXPECT_EQ(summary.count, 6);
    EXPECT_DOUBLE_EQ(summary.median, 3.5);
    EXPECT_DOUBLE_EQ(summary.minimum, 1.0);
    EXPECT_DOUBLE_EQ(summary.maximum, 6.0);
    EXPECT_DOUBLE_EQ(summary.lower_quartile, 2.25);
    EXPECT_DOUBLE_EQ(summary.upper_quartile, 4.75);
    EXPECT_DOUBLE_EQ(summary.interquartile_range, 2.5);
    EXPECT_DOUBLE_EQ(summary.median_absolute_deviation, 1.5);
}

// One run far off is flagged and kept; the order of the flags is the order
// of the runs.
TEST(SummarizeRuns, FlagsARunFarFromTheMedianWithoutDroppingIt)
{
    // The quartiles are 100 and 101. A limit of 1.5 interquartile ranges would start flagging
    // below 98.5 and so catch the 98, which must stay unflagged: only a wider limit passes.
    std::vector<double> runs = {100, 102, 98, 101, 99, 100, 160, 100, 101};
    RunSummary summary = summarize_runs(runs);
    EXPECT_EQ(summary.count, 9);
    EXPECT_DOUBLE_EQ(summary.maximum, 160.0);
    // Fatal on a mismatch, since the loop below indexes the flags by run.
    ASSERT_EQ(summary.outliers.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(summary.outliers[i], i == 6) << "run " << i;
}

// Two clusters a third apart, as single runs on a busy machine fall: the
// spread shows it and neither cluster counts as outliers.
TEST(SummarizeRuns, TwoClustersShowAsSpreadNotOutliers)
{
    // Sorted, the quartiles are 1005 and 1500, a range of 495. The median absolute deviation is
    // only 20, because five runs sit near 1490, so flagging by that measure would mark the whole
    // lower cluster.
    RunSummary summary = summarize_runs({1500, 1510, 1000, 1490, 1005, 1505, 995, 1495, 1010});
    EXPECT_DOUBLE_EQ(summary.median, 1490.0);
    EXPECT_GT(summary.interquartile_range, 400.0);
    for (bool outlier : summary.outliers)
        EXPECT_FALSE(outlier);
}

TEST(SummarizeRuns, ZeroSpreadFlagsEveryValueOffTheQuartiles)
{
    // With both quartiles at 5 the limits collapse onto 5 itself. A value equal to the limit must
    // not be flagged, or all five would be.
    RunSummary summary = summarize_runs({5, 5, 5, 5, 7});
    EXPECT_DOUBLE_EQ(summary.interquartile_range, 0.0);
    EXPECT_EQ(summary.outliers, (std::vector<bool>{false, false, false, false, true}));
}

TEST(SummarizeRuns, EmptyAndSingle)
{
    // No runs must give a summary with a count of 0, not a failure; a single run is its own median
    // and quartiles.
    EXPECT_EQ(summarize_runs({}).count, 0);
    RunSummary one = summarize_runs({42.0});
    EXPECT_DOUBLE_EQ(one.median, 42.0);
    EXPECT_DOUBLE_EQ(one.interquartile_range, 0.0);
    EXPECT_EQ(one.outliers, std::vector<bool>{false});
}

struct UCase {
    const char *name;
    std::vector<double> first;
    std::vector<double> second;
    // Pairs in which the first sample's value is the larger, a tie counting one half. In the case
    // "ties" the values 1, 2, 2, 3 add 0, 0.5, 0.5 and 2, which makes 3.
    double u;
    // Two-sided, so swapping the samples leaves it unchanged.
    double p_value;
    // True when the p-value comes from counting splits, false when from the normal approximation.
    bool exact;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of UCase.
void PrintTo(const UCase &c, std::ostream *out)
{
    *out << c.name;
}

class MannWhitney : public ::testing::TestWithParam<UCase> {};

TEST_P(MannWhitney, KnownPValues)
{
    const UCase &c = GetParam();
    UTestResult result = mann_whitney_u(c.first, c.second);
    EXPECT_DOUBLE_EQ(result.u, c.u);
    // The tolerance scales with the expected value: a fixed 1e-6 would accept 0 for the smallest
    // p-value here, about 4.5e-9.
    EXPECT_NEAR(result.p_value, c.p_value, c.p_value * 1e-6 + 1e-12);
    EXPECT_EQ(result.exact, c.exact);

    // The two U values add up to the number of pairs: R's example gives 35 one way and 10 * 5 - 35
    // = 15 the other.
    UTestResult swapped = mann_whitney_u(c.second, c.first);
    EXPECT_DOUBLE_EQ(swapped.u, static_cast<double>(c.first.size() * c.second.size()) - c.u);
    EXPECT_NEAR(swapped.p_value, c.p_value, c.p_value * 1e-6 + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Vectors, MannWhitney,
                         ::testing::Values(
                             // Fully separated: 2 of C(6,3) = 20 splits, 2 of C(10,5) = 252.
                             UCase{"three_apart", {1, 2, 3}, {4, 5, 6}, 0.0, 2.0 / 20.0, true},
                             UCase{"five_apart", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0.0, 2.0 / 252.0, true},
                             // R's wilcox.test example: W = 35, p = 0.2544 two-sided (0.1272 one-sided).
                             UCase{"r_example",
                                   {0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46},
                                   {1.15, 0.88, 0.90, 0.74, 1.21},
                                   35.0,
                                   0.2544122544122544,
                                   true},
                             // Ties, exact over the 70 splits with mid-ranks: 20 as far out.
                             UCase{"ties", {1, 2, 2, 3}, {2, 3, 3, 4}, 3.0, 20.0 / 70.0, true},
                             // 40 against 40 shifted by 20.5: normal approximation.
                             UCase{"large_shifted",
                                   [] {
                                       std::vector<double> v;
                                       for (int i = 0; i < 40; ++i)
                                           v.push_back(i);
                                       return v;
                                   }(),
                                   [] {
                                       std::vector<double> v;
                                       // The half keeps the samples free of ties. Only 21 to 39 of
                                       // the first sample exceed any value here, by 1 to 19 pairs
                                       // each, so U is 190. The expected p-value includes a
                                       // continuity correction of 0.5.
                                       for (int i = 0; i < 40; ++i)
                                           v.push_back(i + 20.5);
                                       return v;
                                   }(),
                                   190.0, 4.493588149677331e-09, false},
                             // 40 against 40 with many ties: tie-corrected normal approximation.
                             UCase{"large_ties",
                                   [] {
                                       std::vector<double> v;
                                       for (int r = 0; r < 4; ++r)
                                           for (double x : {1, 1, 2, 2, 3, 3, 4, 4, 5, 5})
                                               v.push_back(x);
                                       return v;
                                   }(),
                                   [] {
                                       // Each value occurs eight times per sample. Of the value
                                       // pairs, 6 are larger and 4 tie, so U is (6 + 2) * 64 =
                                       // 512.
                                       std::vector<double> v;
                                       for (int r = 0; r < 4; ++r)
                                           for (double x : {2, 2, 3, 3, 4, 4, 5, 5, 6, 6})
                                               v.push_back(x);
                                       return v;
                                   }(),
                                   512.0, 0.0048850987830666055, false}),
                         [](const ::testing::TestParamInfo<UCase> &test) { return std::string(test.param.name); });

TEST(MannWhitneyEdges, NoEvidenceGivesOne)
{
    // All values tie, so the ranks have no variance to divide by.
    EXPECT_DOUBLE_EQ(mann_whitney_u({3, 3, 3}, {3, 3}).p_value, 1.0);
    EXPECT_DOUBLE_EQ(mann_whitney_u({}, {1, 2}).p_value, 1.0);
    // U is 4.5, exactly half of the 9 pairs, so every split is at least as far out.
    EXPECT_DOUBLE_EQ(mann_whitney_u({1, 2, 3}, {1, 2, 3}).p_value, 1.0);
}

// The one median the change points and counted cells take: unsorted input,
// odd and even counts, none.
TEST(Median, IsTheMiddleOrTheMeanOfTheMiddleTwo)
{
    EXPECT_EQ(median({3, 1, 2}), 2.0);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(median({7}), 7.0);
    // No values give 0, which a caller can't tell from a real median of 0.
    EXPECT_EQ(median({}), 0.0);
}
