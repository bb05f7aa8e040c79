// The raw wall-clock entries' model: the store's slow sweeps fitted, a
// segment's level and spread fitted around them, and the threshold a pair's
// likelihood ratio is held to.
#include "sweep/history/slow_sweeps.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

using namespace sweep;

namespace {

// A raw frame-rate series of the given log values, one entry each.
Series raw_series(const std::vector<double> &logs)
{
    Series series;
    series.cell = "cell";
    series.measure = "fps";
    for (size_t i = 0; i < logs.size(); ++i) {
        double value = 1000.0 * std::exp(logs[i]);
        series.points.push_back({i, value, value * 0.99, value * 1.01, 9});
    }
    return series;
}

// Log values about 0: a normal spread, and at the rate a slow sweep as deep
// as given.
std::vector<double> sweeps(std::mt19937_64 &random, size_t count, double spread, double rate, double depth)
{
    std::normal_distribution<double> normal(0.0, spread);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> logs;
    for (size_t i = 0; i < count; ++i)
        logs.push_back(normal(random) + (uniform(random) < rate ? depth : 0.0));
    return logs;
}

const double least = std::log(1.03);

} // namespace

// Pooled over the store's series: a store of many entries shows its own
// rate and depth, one of few stays near the machine's defaults, and the
// entries from ignored_from on take no part.
TEST(SlowSweepFit, IsTheStoresOwnOnceItHasEntries)
{
    std::mt19937_64 random(28);
    std::vector<Series> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(raw_series(sweeps(random, 150, 0.03, 0.15, std::log(0.8))));
    SlowSweeps fitted = fit_slow_sweeps(many, 1000, least);
    EXPECT_EQ(fitted.entries, 3000u);
    // What 3000 entries at the store's rate and depth and the defaults'
    // pseudo-entries give together.
    double n0 = slow_sweep_prior_entries, slow = 0.15 * 3000.0, prior = n0 * default_slow_sweep_rate;
    EXPECT_NEAR(fitted.rate, (slow + prior) / (3000.0 + n0), 0.015);
    EXPECT_NEAR(fitted.depth, (slow * std::log(0.8) + prior * default_slow_sweeps().depth) / (slow + prior), 0.01);

    // A few entries, none slow: the rate stays near one in 20.
    std::vector<Series> few = {raw_series(sweeps(random, 12, 0.03, 0.0, 0.0))};
    SlowSweeps near_default = fit_slow_sweeps(few, 1000, least);
    EXPECT_GT(near_default.rate, 0.04);
    EXPECT_LT(near_default.rate, 0.07);

    // Counted and paired series are no wall-clock sweeps of the machine.
    std::vector<Series> other = many;
    for (Series &series : other) {
        series.counted = true;
        series.larger_is_better = false;
    }
    other[0].counted = false;
    other[0].paired = true;
    SlowSweeps none = fit_slow_sweeps(other, 1000, least);
    EXPECT_EQ(none.entries, 0u);
    EXPECT_DOUBLE_EQ(none.depth, default_slow_sweeps().depth);

    // Entries from ignored_from on, all slow here, do not count.
    std::vector<Series> ending_slow = many;
    for (Series &series : ending_slow) {
        for (size_t i = 140; i < 150; ++i)
            series.points[i].value *= 0.7;
    }
    SlowSweeps ignored = fit_slow_sweeps(ending_slow, 140, least);
    SlowSweeps cut = fit_slow_sweeps(many, 140, least);
    EXPECT_EQ(ignored.entries, 20u * 140u);
    EXPECT_DOUBLE_EQ(ignored.rate, cut.rate);
    EXPECT_DOUBLE_EQ(ignored.depth, cut.depth);
}

// A slow sweep in a segment is an entry of the level lifted by the depth:
// it neither pulls the level down nor widens the spread.
TEST(EntryFit, LevelAndSpreadAroundTheSlowSweeps)
{
    std::mt19937_64 random(29);
    std::vector<double> logs = sweeps(random, 400, 0.04, 0.0, 0.0);
    for (size_t i = 0; i < logs.size(); i += 10)
        logs[i] += std::log(0.88);
    EntryModel model = fit_entries(logs, default_slow_sweeps(), least);
    double mean = 0.0;
    for (double v : logs)
        mean += v / static_cast<double>(logs.size());
    EXPECT_LT(mean, -0.011); // what a plain mean would say
    EXPECT_NEAR(model.level, 0.0, 0.005);
    EXPECT_NEAR(model.spread, 0.04, 0.004);
    EXPECT_DOUBLE_EQ(model.degrees, 399.0);
    EXPECT_DOUBLE_EQ(model.scale, model.spread * std::sqrt(1.0 + 1.0 / 400.0));
    // A spread below the least is the least.
    EntryModel tight = fit_entries({0.0, 0.001, -0.001, 0.0005}, default_slow_sweeps(), least);
    EXPECT_DOUBLE_EQ(tight.spread, least);
}

namespace {

struct ThresholdCase {
    const char *name;
    double degrees;
    double rate;
    int entries;
    double false_alarm;
};

void PrintTo(const ThresholdCase &c, std::ostream *out)
{
    *out << c.name;
}

class StepThreshold : public ::testing::TestWithParam<ThresholdCase> {};

} // namespace

// Entries drawn from the model itself (its t components, its slow sweeps)
// exceed the threshold as often as it was set for.
TEST_P(StepThreshold, HoldsTheFalseAlarmItIsSetFor)
{
    const ThresholdCase &c = GetParam();
    EntryModel model;
    model.level = 6.9;
    model.spread = 0.032;
    model.degrees = c.degrees;
    model.scale = 0.033;
    model.slow.rate = c.rate;
    model.slow.depth = std::log(0.88);
    double step = std::log(0.9);
    double k = step_threshold(model, step, c.entries, c.false_alarm);
    std::mt19937_64 random(30);
    std::student_t_distribution<double> t(c.degrees);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const int trials = 200000;
    int beyond = 0;
    for (int trial = 0; trial < trials; ++trial) {
        double ratio = 0.0;
        for (int i = 0; i < c.entries; ++i) {
            double x = model.level + model.scale * t(random) + (uniform(random) < c.rate ? model.slow.depth : 0.0);
            ratio += step_log_ratio(model, x, step);
        }
        beyond += ratio > k;
    }
    double share = static_cast<double>(beyond) / trials;
    double error = std::sqrt(c.false_alarm * (1.0 - c.false_alarm) / trials);
    EXPECT_NEAR(share, c.false_alarm, 4.0 * error) << "k " << k;
}

INSTANTIATE_TEST_SUITE_P(Table, StepThreshold,
                         ::testing::Values(ThresholdCase{"pair_of_a_long_segment", 99.0, 0.05, 2, 0.01},
                                           ThresholdCase{"pair_of_three_entries", 2.0, 0.05, 2, 0.01},
                                           ThresholdCase{"pair_rare_alarm", 18.0, 0.08, 2, 0.002},
                                           ThresholdCase{"one_entry", 18.0, 0.05, 1, 0.01}),
                         [](const ::testing::TestParamInfo<ThresholdCase> &test) {
                             return std::string(test.param.name);
                         });
