// Frame-time statistics against vectors worked out by hand, and the
// decoding of the probe's frame-time file, well-formed and broken.
#include "sweep/model/frame_times.h"

#include <string>

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "sweep/run/frame_log.h"

using namespace sweep;

namespace {

std::vector<std::uint32_t> milliseconds(const std::vector<double> &values)
{
    std::vector<std::uint32_t> ns;
    for (double value : values)
        ns.push_back(static_cast<std::uint32_t>(value * 1e6 + 0.5));
    return ns;
}

std::vector<std::uint32_t> repeated(double ms, size_t count)
{
    return milliseconds(std::vector<double>(count, ms));
}

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// 1, 2, ..., 100 ms: each percentile lies between two order statistics.
TEST(FrameTimeSummary, PercentilesInterpolateBetweenFrames)
{
    std::vector<double> values;
    for (int i = 100; i >= 1; --i)
        values.push_back(i);
    FrameTimeSummary summary = summarize_frame_times(milliseconds(values));
    EXPECT_EQ(summary.frames, 100u);
    EXPECT_NEAR(summary.p50_ms, 50.5, 1e-9);
    EXPECT_NEAR(summary.p90_ms, 90.1, 1e-9);
    EXPECT_NEAR(summary.p99_ms, 99.01, 1e-9);
    EXPECT_NEAR(summary.p999_ms, 99.901, 1e-9);
    EXPECT_NEAR(summary.max_ms, 100.0, 1e-9);
    EXPECT_EQ(summary.stutters, 0u) << "nothing is longer than 101 ms";
}

struct LowCase {
    const char *name;
    std::vector<std::uint32_t> frames;
    double low_1pct_fps;
    double low_01pct_fps;
};

class FrameTimeLows : public testing::TestWithParam<LowCase> {};

TEST_P(FrameTimeLows, AreTheRateOverTheSlowestShare)
{
    FrameTimeSummary summary = summarize_frame_times(GetParam().frames);
    EXPECT_NEAR(summary.low_1pct_fps, GetParam().low_1pct_fps, 1e-6);
    EXPECT_NEAR(summary.low_01pct_fps, GetParam().low_01pct_fps, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, FrameTimeLows,
    testing::Values(
        // 1000 frames: the slowest 10 (9 of 4 ms, one of 13) and the slowest one.
        LowCase{"Thousand", joined(joined(repeated(1, 990), repeated(4, 9)), milliseconds({13})), 1000.0 / 4.9,
                1000.0 / 13},
        // 1001 frames: ceil(10.01) = 11 frames, ceil(1.001) = 2.
        LowCase{"RoundsUp", joined(joined(repeated(1, 991), repeated(4, 9)), milliseconds({13})), 1000.0 * 11 / 50,
                1000.0 * 2 / 17},
        // A single frame is its own slowest share.
        LowCase{"OneFrame", milliseconds({2.5}), 400.0, 400.0}),
    [](const testing::TestParamInfo<LowCase> &test) { return std::string(test.param.name); });

TEST(FrameTimeSummary, StuttersAreFramesOverTwiceTheMedian)
{
    FrameTimeSummary summary = summarize_frame_times(milliseconds({2, 2, 2, 4, 2, 4.001, 2, 2, 9, 2}));
    EXPECT_EQ(summary.stutters, 2u) << "4 ms is exactly twice the median and not a stutter";
    EXPECT_NEAR(summary.p90_ms, 4.001 + 0.1 * (9 - 4.001), 1e-9);
}

// An absolute threshold replaces the relative one: at 4300 fps a 0.47 ms
// frame is over twice the median, but no stutter over 1 ms.
TEST(FrameTimeSummary, StuttersOverAnAbsoluteThreshold)
{
    struct Case {
        double stutter_ms;
        std::uint64_t stutters;
    };
    std::vector<std::uint32_t> fast = milliseconds({0.23, 0.23, 0.23, 0.23, 0.47, 1.0, 1.5, 0.23, 0.23});
    for (Case c : {Case{0.0, 3}, Case{1.0, 1}, Case{0.4, 3}, Case{2.0, 0}})
        EXPECT_EQ(summarize_frame_times(fast, c.stutter_ms).stutters, c.stutters) << c.stutter_ms;
    std::vector<std::uint32_t> other = milliseconds({3, 0.5});
    EXPECT_EQ(summarize_cell_frame_times({&fast, &other}, 1.0).stutters, 2u);
}

// The first interval holds the start-up and no statistic counts it.
TEST(FrameTimeSummary, TheFirstIntervalIsLeftOut)
{
    EXPECT_EQ(counted_intervals(milliseconds({17, 1, 2})), milliseconds({1, 2}));
    EXPECT_TRUE(counted_intervals(milliseconds({17})).empty());
    EXPECT_TRUE(counted_intervals({}).empty());
}

// Pooled percentiles, but each run's stutters against its own median: 3 ms
// stutters in a run of 1 ms frames though the pooled median is 2 ms.
TEST(CellFrameTimes, PoolRunsButCountStuttersPerRun)
{
    std::vector<std::uint32_t> fast = milliseconds({1, 1, 1, 3});
    std::vector<std::uint32_t> slow = milliseconds({2, 2, 2, 5});
    FrameTimeSummary summary = summarize_cell_frame_times({&fast, &slow});
    EXPECT_EQ(summary.frames, 8u);
    EXPECT_NEAR(summary.p50_ms, 2.0, 1e-9);
    EXPECT_NEAR(summary.max_ms, 5.0, 1e-9);
    EXPECT_EQ(summary.stutters, 2u);

    auto curve = frame_time_curve({&fast, &slow});
    ASSERT_EQ(curve.size(), frame_time_curve_percents.size());
    EXPECT_EQ(curve.front(), (std::pair<double, double>{0.0, 1.0}));
    EXPECT_EQ(curve[5].first, 50.0);
    EXPECT_NEAR(curve[5].second, 2.0, 1e-9);
    EXPECT_EQ(curve.back(), (std::pair<double, double>{100.0, 5.0}));
}

TEST(CellFrameTimes, NoFramesGiveZerosAndNoCurve)
{
    std::vector<std::uint32_t> none;
    FrameTimeSummary summary = summarize_cell_frame_times({&none});
    EXPECT_EQ(summary.frames, 0u);
    EXPECT_EQ(summary.low_1pct_fps, 0.0);
    EXPECT_TRUE(frame_time_curve({&none}).empty());
    EXPECT_TRUE(frame_time_trace(none).empty());
}

TEST(FrameTimeTrace, KeepsEachBucketsSlowestFrameInOrder)
{
    std::vector<std::uint32_t> frames = milliseconds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(frame_time_trace(frames, 4), (std::vector<double>{2, 5, 7, 10}));
    EXPECT_EQ(frame_time_trace(milliseconds({3, 1, 2}), 2000), (std::vector<double>{3, 1, 2}));
    std::vector<std::uint32_t> spike = repeated(1, 10000);
    spike[4321] = 50000000;
    std::vector<double> trace = frame_time_trace(spike, 2000);
    ASSERT_EQ(trace.size(), 2000u);
    EXPECT_EQ(trace[4321 / 5], 50.0) << "a spike is not averaged away";
}

// ---- the file ----

namespace {

std::string little_endian(std::uint64_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xff);
    return bytes;
}

std::string frame_file(std::uint64_t frames, std::uint64_t stored, const std::string &data,
                       std::uint32_t version = 1)
{
    return "SBFRAMES" + little_endian(version, 4) + little_endian(48, 4) + little_endian(frames, 8) +
           little_endian(stored, 8) + little_endian(1000, 8) + little_endian(5000, 8) + data;
}

} // namespace

TEST(FrameLogFile, DecodesHeaderAndIntervals)
{
    // 5, 300 (0xac 0x02) and 2^32 - 1 (five bytes).
    FrameLog log = parse_frame_log(frame_file(4, 3, std::string("\x05\xac\x02\xff\xff\xff\xff\x0f", 8)), "f");
    EXPECT_EQ(log.frames, 4u);
    EXPECT_EQ(log.first_end_ns, 1000u);
    EXPECT_EQ(log.last_end_ns, 5000u);
    EXPECT_EQ(log.intervals_ns, (std::vector<std::uint32_t>{5, 300, 4294967295u}));
}

struct BrokenFile {
    const char *name;
    std::string bytes;
    const char *message;
};

class BrokenFrameLogFile : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenFrameLogFile, IsRefusedWithItsReason)
{
    try {
        parse_frame_log(GetParam().bytes, "run.sbframes");
        FAIL() << "accepted";
    } catch (const Error &error) {
        EXPECT_NE(std::string(error.what())
                      .find(std::string("run.sbframes: not a frame-time file of the probe (") +
                            GetParam().message),
                  std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFrameLogFile,
    testing::Values(BrokenFile{"Empty", "", "no header"},
                    BrokenFile{"OtherMagic", "SBFRAMEZ" + std::string(40, '\0'), "no header"},
                    BrokenFile{"OtherVersion", frame_file(1, 0, "", 2), "format version 2"},
                    BrokenFile{"CutShort", frame_file(3, 2, "\x05\x85"), "cut short"},
                    BrokenFile{"HugeCount", frame_file(1ull << 40, 1ull << 40, "\x05"), "more intervals"},
                    BrokenFile{"CountBeyondFrames", frame_file(2, 2, "\x05\x05"), "more intervals"},
                    BrokenFile{"TooLong", frame_file(2, 1, "\xff\xff\xff\xff\x1f"),
                               "an interval longer than 32 bits"},
                    BrokenFile{"Trailing", frame_file(2, 1, "\x05\x05"), "bytes after"}),
    [](const testing::TestParamInfo<BrokenFile> &test) { return std::string(test.param.name); });

// A fixed-work run's frame rate from the probe's frame ends: the frames
// after the second over the nanoseconds from its end to the last's (the
// first interval holds the start-up), or the reason there is none.
namespace {

struct RateCase {
    const char *name;
    std::uint64_t frames, first_end_ns, last_end_ns;
    std::vector<std::uint32_t> intervals_ns;
    double rate;         // when there is one
    const char *message; // else
};

class FrameLogRate : public testing::TestWithParam<RateCase> {};

} // namespace

TEST_P(FrameLogRate, IsTimedFromTheSecondFrameEndToTheLast)
{
    const RateCase &c = GetParam();
    FrameLog log;
    log.frames = c.frames;
    log.first_end_ns = c.first_end_ns;
    log.last_end_ns = c.last_end_ns;
    log.intervals_ns = c.intervals_ns;
    try {
        double rate = sweep::frame_log_rate(log);
        EXPECT_EQ(c.message, nullptr) << "a rate of " << rate;
        EXPECT_DOUBLE_EQ(rate, c.rate);
    } catch (const Error &error) {
        ASSERT_NE(c.message, nullptr) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, FrameLogRate,
    testing::Values(
        // A 17 ms start-up, then eight frames of 1 ms.
        RateCase{"StartUpLeftOut", 10, 5000, 5000 + 25000000, {17000000, 1000000}, 1000.0, nullptr},
        // Ten frames within a millisecond, start-up and all: the report's
        // clock says 10000 fps or nothing.
        RateCase{"UnderAMillisecond", 10, 1, 1 + 900000, {100000}, 10000.0, nullptr},
        // A log cut short keeps its first interval and its last frame's end.
        RateCase{"CutLog", 1000, 0, 999000000, {1000000}, 1000.0, nullptr},
        RateCase{"OnlyTheStartUp", 2, 0, 17000000, {17000000}, 0.0, "2 frame end(s)"},
        RateCase{"NoFrames", 0, 0, 0, {}, 0.0, "0 frame end(s)"},
        RateCase{"NoIntervalsKept", 10, 0, 9000000, {}, 0.0, "kept no frame intervals"},
        RateCase{"ClockStood", 5, 7000, 7000, {0}, 0.0, "did not move"}),
    [](const testing::TestParamInfo<RateCase> &test) { return std::string(test.param.name); });
