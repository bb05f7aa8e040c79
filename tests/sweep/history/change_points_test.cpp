// Change points of the history's series and its gate: exact steps of
// counted series, E-divisive means on noisy wall-clock series, and the
// newest entry against the segment before it.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "sweep/history/change_points.h"
#include "sweep/history/gate.h"

using namespace sweep;

namespace {

Series series_of(const std::vector<double> &values, bool counted, bool larger_is_better, double spread = 0.0)
{
    Series series;
    series.cell = "cell";
    series.measure = counted ? "instructions" : "fps";
    series.counted = counted;
    series.larger_is_better = larger_is_better;
    for (size_t i = 0; i < values.size(); ++i)
        series.points.push_back({i, values[i], values[i] * (1.0 - spread), values[i] * (1.0 + spread), 2});
    return series;
}

std::vector<size_t> change_positions(const Detection &detection)
{
    std::vector<size_t> positions;
    for (const ChangePoint &change : detection.change_points)
        positions.push_back(change.point);
    return positions;
}

// Per-frame counts of 30 entries: 2,000,000 with a wobble of a few parts in
// ten million, times the factor each entry's commit gives.
std::vector<double> counted_values(double (*factor)(size_t))
{
    std::vector<double> values;
    for (size_t i = 0; i < 30; ++i)
        values.push_back(2000000.0 * factor(i) * (1.0 + 3e-7 * std::sin(static_cast<double>(i))));
    return values;
}

// Wall-clock medians of 30 sweeps: a drift of `drift` between sweeps
// (log-normal, from a fixed seed and a Box-Muller transform written out, so
// the same on every library) and, with strays, now and then a sweep 12 %
// off, as this machine gives.
std::vector<double> wall_clock_values(std::uint64_t seed, double (*factor)(size_t), double drift = 0.03,
                                      bool strays = true)
{
    std::mt19937_64 random(seed);
    auto uniform = [&] { return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0; };
    std::vector<double> values;
    for (size_t i = 0; i < 30; ++i) {
        double normal = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
        double stray = uniform() < 0.05 ? (uniform() < 0.5 ? -0.12 : 0.12) : 0.0;
        values.push_back(2400.0 * factor(i) * std::exp(drift * normal + (strays ? stray : 0.0)));
    }
    return values;
}

double flat(size_t)
{
    return 1.0;
}
double two_steps(size_t i)
{
    return i >= 24 ? 1.01 : i >= 19 ? 1.002 : 1.0;
}
double one_outlier(size_t i)
{
    return i == 12 ? 1.001 : 1.0;
}
double creep(size_t i)
{
    return 1.0 + 0.00004 * static_cast<double>(i);
}
double ten_percent_slower_from_20(size_t i)
{
    return i >= 19 ? 1.0 / 1.1 : 1.0;
}
double two_percent_slower_from_20(size_t i)
{
    return i >= 19 ? 0.98 : 1.0;
}
double four_percent_slower_from_20(size_t i)
{
    return i >= 19 ? 0.96 : 1.0;
}

} // namespace

// The statistic and its split as R computes them from the formula, over
// every split of x <- log(c(100, 102, 99, 101, 100.5, 98, 110, 111, 109,
// 112.5, 110)) into a and b of two or more values:
// q = m k / (m + k) (2 mean|a - b| - mean pairs|a - a'| - mean pairs|b - b'|).
TEST(EDivisive, BestSplitIsRsReference)
{
    std::vector<double> values;
    for (double value : {100.0, 102.0, 99.0, 101.0, 100.5, 98.0, 110.0, 111.0, 109.0, 112.5, 110.0})
        values.push_back(std::log(value));
    Split split = best_split(values, 2);
    EXPECT_EQ(split.at, 6u);
    EXPECT_NEAR(split.q, 0.452620291051611, 1e-12);
    EXPECT_EQ(best_split(values, 6).at, 0u); // too short for two sides of 6
}

TEST(EDivisive, PermutationPValueIsTheSameEveryTimeAndSmallForAClearStep)
{
    std::vector<double> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(i < 10 ? 0.0 + 0.001 * (i % 3) : 1.0 + 0.001 * (i % 3));
    Split split = best_split(values, 4);
    ASSERT_EQ(split.at, 10u);
    double p = permutation_p_value(values, split.q, 4, 199, 7);
    EXPECT_DOUBLE_EQ(p, 1.0 / 200.0);
    EXPECT_DOUBLE_EQ(permutation_p_value(values, split.q, 4, 199, 7), p);
    // Without a step, many orders split as well as the given one.
    std::vector<double> noise = {0.3, 0.1, 0.4, 0.1, 0.5, 0.9, 0.2, 0.6, 0.5, 0.3, 0.5, 0.8};
    EXPECT_GT(permutation_p_value(noise, best_split(noise, 4).q, 4, 199, 7), 0.1);
}

namespace {

// E-divisive's best split as its definition reads, each point's distances
// to either side summed afresh: O(n^2), the answer the fast one must give.
Split split_by_definition(const std::vector<double> &values, size_t min_segment)
{
    size_t n = values.size(), m = std::max<size_t>(min_segment, 2);
    Split best;
    if (n < 2 * m)
        return best;
    double within_y = 0.0, between = 0.0, within_x = 0.0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            within_y += std::fabs(values[i] - values[j]);
    for (size_t tau = 1; tau + m <= n; ++tau) {
        size_t t = tau - 1;
        double left = 0.0, right = 0.0;
        for (size_t i = 0; i < t; ++i)
            left += std::fabs(values[i] - values[t]);
        for (size_t j = t + 1; j < n; ++j)
            right += std::fabs(values[t] - values[j]);
        within_x += left;
        within_y -= right;
        between += right - left;
        if (tau < m)
            continue;
        double x = static_cast<double>(tau), y = static_cast<double>(n - tau);
        double q = x * y / (x + y) *
                   (2.0 * between / (x * y) - within_x / (x * (x - 1.0) / 2.0) - within_y / (y * (y - 1.0) / 2.0));
        if (best.at == 0 || q > best.q)
            best = {tau, q};
    }
    return best;
}

// The same shuffles as permutation_p_value, every one of them counted.
double p_by_definition(const std::vector<double> &values, double q, size_t min_segment, int permutations,
                       std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<double> shuffled = values;
    int reaching = 0;
    for (int k = 0; k < permutations; ++k) {
        for (size_t i = shuffled.size(); i > 1; --i)
            std::swap(shuffled[i - 1], shuffled[static_cast<size_t>(random() % i)]);
        reaching += split_by_definition(shuffled, min_segment).q >= q * (1.0 - 1e-12) ? 1 : 0;
    }
    return (1.0 + reaching) / (1.0 + permutations);
}

} // namespace

// On random stretches of logs of frame rates, with steps or none, the
// split, its statistic and the permutation p-value are the definition's;
// stopping the shuffles early changes no decision. Where values repeat,
// shuffles tie the observed statistic exactly, and whether a sum in
// another order reaches it is rounding: there the decisions agree.
TEST(EDivisive, FastSplitAndPValueAreTheDefinitions)
{
    std::mt19937_64 generator(27);
    std::uniform_int_distribution<int> length(0, 60);
    std::normal_distribution<double> normal(0.0, 0.02);
    int kept = 0;
    for (int trial = 0; trial < 120; ++trial) {
        size_t n = static_cast<size_t>(length(generator)), step_at = n / 3 + static_cast<size_t>(trial % 5);
        std::vector<double> values;
        for (size_t i = 0; i < n; ++i) {
            double value = std::log(2500.0) + normal(generator) + (trial % 2 && i >= step_at ? 0.05 : 0.0);
            values.push_back(trial % 4 == 0 ? std::round(value * 100.0) / 100.0 : value);
        }
        size_t min_segment = 2 + static_cast<size_t>(trial % 3);
        Split expected = split_by_definition(values, min_segment), got = best_split(values, min_segment);
        ASSERT_EQ(got.at, expected.at) << "trial " << trial;
        EXPECT_NEAR(got.q, expected.q, 1e-9 * std::max(1.0, std::fabs(expected.q))) << "trial " << trial;
        if (got.at == 0)
            continue;
        double p = p_by_definition(values, expected.q, min_segment, 199, 5);
        double fast = permutation_p_value(values, got.q, min_segment, 199, 5);
        if (trial % 4) {
            EXPECT_EQ(fast, p) << "trial " << trial;
        }
        EXPECT_EQ(fast <= 0.015, p <= 0.015) << "trial " << trial;
        // Stopped once 3 reach q, p past 3 / 200, so 0.015 keeps what the whole count keeps.
        double stopped = permutation_p_value(values, got.q, min_segment, 199, 5, 3);
        EXPECT_EQ(stopped <= 0.015, p <= 0.015) << "trial " << trial;
        if (p <= 0.015) {
            EXPECT_EQ(stopped, p) << "trial " << trial;
        }
        kept += p <= 0.015 ? 1 : 0;
    }
    // Both decisions occur among the cases.
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 100);
}

namespace {

struct CountedCase {
    const char *name;
    double (*factor)(size_t);
    std::vector<size_t> changes; // first points of new segments
};

void PrintTo(const CountedCase &c, std::ostream *out)
{
    *out << c.name;
}

class CountedChangePoints : public ::testing::TestWithParam<CountedCase> {};

} // namespace

TEST_P(CountedChangePoints, EveryStepBeyondTheBandAndNoOther)
{
    Series series = series_of(counted_values(GetParam().factor), true, false, 1e-6);
    Detection detection = detect_change_points(series, DetectionSettings());
    EXPECT_EQ(change_positions(detection), GetParam().changes);
    for (const ChangePoint &change : detection.change_points) {
        double expected = GetParam().factor(change.point) / GetParam().factor(change.point - 1) - 1.0;
        EXPECT_NEAR(change.step, expected, 2e-6);
        EXPECT_LE(change.low, change.step);
        EXPECT_GE(change.high, change.step);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CountedChangePoints,
                         ::testing::Values(CountedCase{"flat", flat, {}},
                                           CountedCase{"steps_of_0_2_and_1_percent", two_steps, {19, 24}},
                                           CountedCase{"one_entry_off_and_back", one_outlier, {12, 13}}),
                         [](const ::testing::TestParamInfo<CountedCase> &test) {
                             return std::string(test.param.name);
                         });

// A drift of 0.004 % an entry stays under the band from one entry to the
// next, but not from the segment's level.
TEST(CountedChangePoints, ACreepIsCaughtAgainstTheSegmentsLevel)
{
    Series series = series_of(counted_values(creep), true, false);
    DetectionSettings settings;
    Detection detection = detect_change_points(series, settings);
    ASSERT_FALSE(detection.change_points.empty());
    // Every entry within the counted noise band of its segment's level.
    for (const Segment &segment : detection.segments) {
        for (size_t i = segment.begin; i < segment.end; ++i)
            EXPECT_LE(std::fabs(series.points[i].value / segment.level - 1.0),
                      settings.counted_noise_percent / 100.0);
    }
}

// A drift of 2 % between sweeps, without strays: a 10 % step is one change
// point, within one entry of where it is. (At 3 % and with strays, about one
// step in ten lands two or three entries off.)
TEST(WallClockChangePoints, ATenPercentStepIsFoundWithinOneEntry)
{
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        Series series = series_of(wall_clock_values(seed, ten_percent_slower_from_20, 0.02, false), false, true,
                                  0.02);
        Detection detection = detect_change_points(series, DetectionSettings());
        ASSERT_EQ(detection.change_points.size(), 1u);
        const ChangePoint &change = detection.change_points[0];
        EXPECT_NEAR(static_cast<double>(change.point), 19.0, 1.0);
        EXPECT_NEAR(change.step, -0.091, 0.03);
        EXPECT_TRUE(change.interval_reached);
        EXPECT_LT(change.high, 0.0);
        EXPECT_LE(change.p_value, 0.01);
    }
}

// The same build, with the drift and the strays of separate sweeps.
TEST(WallClockChangePoints, NoneInSameBuildSeries)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_TRUE(
            detect_change_points(series_of(wall_clock_values(seed, flat), false, true), DetectionSettings())
                .change_points.empty());
    }
}

// On a quiet machine a 2 % step is plain to the permutation test, but it is
// within the drift between sweeps and so no change point; 4 % is one.
TEST(WallClockChangePoints, StepsWithinTheDriftAreMergedAway)
{
    Series small = series_of(wall_clock_values(3, two_percent_slower_from_20, 0.002, false), false, true);
    EXPECT_TRUE(detect_change_points(small, DetectionSettings()).change_points.empty());
    DetectionSettings no_floor;
    no_floor.min_step_percent = 0.0;
    EXPECT_EQ(change_positions(detect_change_points(small, no_floor)), std::vector<size_t>{19});
    Series larger = series_of(wall_clock_values(3, four_percent_slower_from_20, 0.002, false), false, true);
    EXPECT_EQ(change_positions(detect_change_points(larger, DetectionSettings())), std::vector<size_t>{19});
}

namespace {

struct ZeroCase {
    const char *name;
    bool counted;
    std::vector<double> values;
    double step; // of the one change point, at entry 8
};

void PrintTo(const ZeroCase &c, std::ostream *out)
{
    *out << c.name;
}

class ChangePointsAtZero : public ::testing::TestWithParam<ZeroCase> {};

std::vector<double> eight_then_eight(double first, double then)
{
    std::vector<double> values;
    for (size_t i = 0; i < 16; ++i)
        values.push_back((i < 8 ? first : then) * (1.0 + 0.01 * std::sin(3.0 * static_cast<double>(i))));
    return values;
}

} // namespace

// A rate of 0 (the program stopped drawing) is the slowest there is: a step
// to it is -100 %, one from it has no bound, whatever the drift floor.
TEST_P(ChangePointsAtZero, IsAStepOfItsOwn)
{
    const ZeroCase &c = GetParam();
    Detection detection = detect_change_points(series_of(c.values, c.counted, !c.counted), DetectionSettings());
    ASSERT_EQ(change_positions(detection), std::vector<size_t>{8});
    EXPECT_EQ(detection.change_points[0].step, c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangePointsAtZero,
    ::testing::Values(ZeroCase{"wall_clock_stopped_drawing", false, eight_then_eight(2400, 0), -1.0},
                      ZeroCase{"wall_clock_drawing_again", false, eight_then_eight(0, 2400), HUGE_VAL},
                      ZeroCase{"counted_from_none", true, {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3}, HUGE_VAL}),
    [](const ::testing::TestParamInfo<ZeroCase> &test) { return std::string(test.param.name); });

namespace {

struct GateCase {
    const char *name;
    bool counted;
    std::vector<double> values; // the last is the newest entry
    double fail_if_slower_percent;
    int status;
};

void PrintTo(const GateCase &c, std::ostream *out)
{
    *out << c.name;
}

class Gate : public ::testing::TestWithParam<GateCase> {};

std::vector<double> repeated(double value, size_t count, std::vector<double> then)
{
    std::vector<double> values(count, value);
    values.insert(values.end(), then.begin(), then.end());
    return values;
}

std::vector<double> wobbling(double value, size_t count, std::vector<double> then)
{
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(value * (1.0 + 0.02 * std::sin(3.0 * static_cast<double>(i))));
    values.insert(values.end(), then.begin(), then.end());
    return values;
}

} // namespace

// Counted series are instructions (smaller is better), wall-clock ones
// frame rates (larger is better).
TEST_P(Gate, NewestAgainstTheSegmentBeforeIt)
{
    const GateCase &c = GetParam();
    Series series = series_of(c.values, c.counted, !c.counted, c.counted ? 1e-7 : 0.01);
    GateSettings settings;
    settings.fail_if_slower_percent = c.fail_if_slower_percent;
    GateResult result = check_newest({series}, c.values.size(), DetectionSettings(), settings);
    EXPECT_EQ(result.status, c.status);
    if (c.status == gate_slower) {
        ASSERT_EQ(result.judged.size(), 1u);
        EXPECT_TRUE(result.judged[0].slower);
        EXPECT_EQ(result.judged[0].newest_entry, c.values.size() - 1);
        EXPECT_EQ(result.judged[0].segment_end, c.values.size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gate,
    ::testing::Values(
        GateCase{"counted_one_percent_costlier", true, repeated(2e6, 24, {2.02e6}), 0.9, gate_slower},
        GateCase{"counted_within_the_threshold", true, repeated(2e6, 24, {2.004e6}), 1.0, gate_passed},
        GateCase{"counted_cheaper", true, repeated(2e6, 24, {1.9e6}), 0.0, gate_passed},
        GateCase{"counted_after_an_earlier_step", true, repeated(2e6, 20, {2.02e6, 2.02e6, 2.02e6}), 0.5,
                 gate_passed},
        GateCase{"counted_single_entry", true, {2e6}, 1.0, gate_too_little},
        // Beyond a slow sweep: failed at once (10 % is only suspect: below).
        GateCase{"wall_clock_a_quarter_slower", false, wobbling(2400, 12, {1800}), 1.0, gate_slower},
        GateCase{"wall_clock_within_the_drift", false, wobbling(2400, 12, {2330}), 1.0, gate_passed},
        GateCase{"wall_clock_faster", false, wobbling(2400, 12, {2900}), 1.0, gate_passed},
        GateCase{"wall_clock_too_few_before", false, {2400, 2410, 2100}, 1.0, gate_too_little},
        // A sweep at 0 fps drew nothing: the slowest possible, never a pass,
        // and no measure of the drift of the sweeps around it.
        GateCase{"wall_clock_stopped_drawing", false, wobbling(2400, 5, {0}), 1.0, gate_slower},
        GateCase{
            "wall_clock_halved_after_a_stall", false, {2400, 2450, 0, 2380, 2420, 2390, 1200}, 1.0, gate_slower},
        GateCase{"wall_clock_drawing_again", false, {0, 0, 0, 0, 2400}, 1.0, gate_passed}),
    [](const ::testing::TestParamInfo<GateCase> &test) { return std::string(test.param.name); });

// A step accepted as the level at the entry before the newest leaves too
// few entries of the new level to judge against: nothing is judged (as in a
// new store's first entries), not the suspect there confirmed.
TEST(GateAccepted, NothingJudgedUntilTheNewLevelHasEntries)
{
    GateSettings settings;
    settings.fail_if_slower_percent = 1.0;
    // Accepted at the first low entry, before the newest, or at the newest.
    for (size_t accepted : {12u, 13u}) {
        Series series = series_of(wobbling(2400, 12, {2160, 2160}), false, true, 0.01);
        series.accepted = {accepted};
        GateResult result = check_newest({series}, series.points.size(), DetectionSettings(), settings);
        EXPECT_EQ(result.status, gate_too_little) << accepted;
        EXPECT_TRUE(result.judged.empty()) << accepted;
        EXPECT_TRUE(result.first_entries) << accepted;
    }
}

namespace {

struct SuspectCase {
    const char *name;
    std::vector<double> values; // the last is the newest entry
    int status;
    bool suspect, confirmed, cleared;
    size_t step_entry;                 // of a confirmed or cleared suspect
    size_t segment_end;                // of the segment judged against
    bool after_slowdown;               // the level judged against began with an accepted slowdown
    std::vector<size_t> accepted = {}; // entries a user accepted as the level
    bool unaccepted = false;           // judged against the level before a slowdown nobody accepted
    bool accepted_level = false;       // the segment judged against begins at an accepted entry
};

void PrintTo(const SuspectCase &c, std::ostream *out)
{
    *out << c.name;
}

class GateSuspect : public ::testing::TestWithParam<SuspectCase> {};

} // namespace

// One raw sweep 10 % low may be a slow sweep: suspect, and the next entry
// confirms it (the step named at the first low entry) or clears it. A
// slowdown becomes the level only once accepted.
TEST_P(GateSuspect, TheNextEntryDecides)
{
    const SuspectCase &c = GetParam();
    GateSettings settings;
    settings.fail_if_slower_percent = 1.0;
    Series series = series_of(c.values, false, true, 0.01);
    series.accepted = c.accepted;
    GateResult result = check_newest({series}, c.values.size(), DetectionSettings(), settings);
    EXPECT_EQ(result.status, c.status);
    ASSERT_EQ(result.judged.size(), 1u);
    const GateCell &cell = result.judged[0];
    EXPECT_EQ(cell.slower, c.status == gate_slower);
    EXPECT_EQ(cell.suspect, c.suspect);
    EXPECT_EQ(cell.confirmed, c.confirmed);
    EXPECT_EQ(cell.cleared, c.cleared);
    if (c.confirmed || c.cleared) {
        EXPECT_EQ(cell.step_entry, c.step_entry);
    }
    EXPECT_EQ(cell.segment_end, c.segment_end);
    EXPECT_EQ(cell.level_after_slowdown, c.after_slowdown);
    EXPECT_EQ(cell.unaccepted, c.unaccepted);
    EXPECT_EQ(cell.accepted_level, c.accepted_level);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GateSuspect,
    ::testing::Values(
        SuspectCase{"one_low_sweep", wobbling(2400, 12, {2160}), gate_passed, true, false, false, 0, 12, false},
        SuspectCase{"confirmed", wobbling(2400, 12, {2160, 2160}), gate_slower, false, true, false, 12, 12, false},
        SuspectCase{"cleared", wobbling(2400, 12, {2160, 2400}), gate_passed, false, false, true, 12, 13, false},
        // The second low entry confirmed the first; the third still names it.
        SuspectCase{"named_at_the_first_low_entry", wobbling(2400, 12, {2160, 2160, 2160}), gate_slower, false,
                    true, false, 12, 13, false},
        // Two slow sweeps with a sweep at the level between them: each alone
        // is suspect, the pair across the good one is no step.
        SuspectCase{"two_slow_sweeps_apart", wobbling(2400, 12, {2110, 2400, 2110}), gate_passed, true, false,
                    false, 0, 14, false},
        // Two slow sweeps in a row look like a step as deep: the price of
        // catching steps within two entries (one pair in 400 at one in 20).
        SuspectCase{"two_slow_sweeps_in_a_row", wobbling(2400, 12, {2110, 2110}), gate_slower, false, true, false,
                    12, 12, false},
        // Slow sweeps in the segment (three of 14 here) neither lower its
        // level nor widen its spread so far that a step of 8 % after them
        // passes.
        SuspectCase{"step_after_slow_sweeps_in_the_segment",
                    wobbling(2400, 6, {2110, 2410, 2390, 2110, 2400, 2380, 2110, 2400, 2200, 2200}), gate_slower,
                    false, true, false, 14, 14, false},
        // A suspect followed by an entry only as low as the threshold.
        SuspectCase{"not_low_enough_to_confirm", wobbling(2400, 12, {2160, 2350}), gate_passed, false, false, true,
                    12, 13, false},
        // A slowdown nobody accepted is not the level: still failed once it is
        // a segment of its own, passed where the newest is back near the level.
        SuspectCase{"level_after_a_slowdown",
                    wobbling(2400, 12, wobbling(2100, 10, {2100})),
                    gate_slower,
                    false,
                    false,
                    false,
                    0,
                    12,
                    false,
                    {},
                    true},
        SuspectCase{"back_near_the_level_before",
                    wobbling(2400, 12, wobbling(2100, 10, {2380})),
                    gate_passed,
                    false,
                    false,
                    false,
                    0,
                    12,
                    false,
                    {},
                    true},
        SuspectCase{"level_after_an_accepted_slowdown",
                    wobbling(2400, 12, wobbling(2100, 10, {2100})),
                    gate_passed,
                    false,
                    false,
                    false,
                    0,
                    22,
                    true,
                    {12}},
        // The change point may lie an entry or two from the commit accepted.
        SuspectCase{"accepted_just_before_the_change_point",
                    wobbling(2400, 12, wobbling(2100, 10, {2100})),
                    gate_passed,
                    false,
                    false,
                    false,
                    0,
                    22,
                    true,
                    {10}},
        // After a level of a few entries a slowdown is the level unaccepted:
        // such a stretch at a series' start is as often the machine's.
        SuspectCase{"slowdown_after_a_short_level", wobbling(2400, 5, wobbling(2100, 14, {2100})), gate_passed,
                    false, false, false, 0, 19, true},
        SuspectCase{"an_earlier_acceptance_covers_no_later_step",
                    wobbling(2400, 12, wobbling(2100, 10, {2100})),
                    gate_slower,
                    false,
                    false,
                    false,
                    0,
                    12,
                    false,
                    {3},
                    true},
        // Accepted while suspect-then-confirmed: judged against the entries since.
        SuspectCase{"accepted_before_a_change_point_forms",
                    wobbling(2400, 12, {2160, 2160, 2160, 2160}),
                    gate_passed,
                    false,
                    false,
                    false,
                    0,
                    15,
                    false,
                    {12},
                    false,
                    true}),
    [](const ::testing::TestParamInfo<SuspectCase> &test) { return std::string(test.param.name); });
