// The verdict rules at the edges of the noise threshold, the slowdown test
// of the gate and the widening by the drift between sweeps.
#include "sweep/judging/verdict.h"

#include <gtest/gtest.h>

using namespace sweep;

TEST(Verdict, WholeIntervalBeyondOrWithinTheNoise)
{
    struct Case {
        double low, high;
        bool enough;
        Verdict verdict;
    };
    const Case cases[] = {
        {0.95, 0.98, true, Verdict::slower},       // wholly beyond 1 % slower
        {0.95, 0.99, true, Verdict::inconclusive}, // reaches the threshold itself
        {1.011, 1.05, true, Verdict::faster},
        {0.995, 1.008, true, Verdict::same},         // wholly within 1 %
        {0.99, 1.01, true, Verdict::same},           // the threshold counts as within
        {0.985, 0.999, true, Verdict::inconclusive}, // below 1 but not beyond the noise
        {0.97, 1.02, true, Verdict::inconclusive},
        {0.95, 0.98, false, Verdict::inconclusive}, // too few runs for the coverage
    };
    for (const Case &c : cases) {
        RatioInterval interval{c.low, c.high, c.enough};
        EXPECT_EQ(verdict_for(interval, 1.0), c.verdict) << c.low << " " << c.high;
    }
    EXPECT_STREQ(verdict_name(Verdict::same), "same");
    EXPECT_STREQ(verdict_name(Verdict::inconclusive), "inconclusive");
}

TEST(Verdict, GateAndDrift)
{
    EXPECT_TRUE(wholly_slower({0.90, 0.969, true}, 3.0));
    EXPECT_FALSE(wholly_slower({0.90, 0.971, true}, 3.0));
    RatioInterval widened = widened_by_drift({0.99, 1.01, true}, 3.0);
    EXPECT_DOUBLE_EQ(widened.low, 0.99 / 1.03);
    EXPECT_DOUBLE_EQ(widened.high, 1.01 * 1.03);
    EXPECT_TRUE(widened.reaches_confidence);
}
