// Frame-time percentiles, lows, stutters, curves and traces.
#include "sweep/model/frame_times.h"

#include <algorithm>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

// Turns frame intervals in nanoseconds into statistics in milliseconds. The runs are pooled and
// sorted, and the percentiles, the lows and the curve all read that ascending vector. Stutters go
// back to each run apart, because their default limit is that run's own median. The trace keeps
// the frames in time order instead. No summary here drops the start-up interval, so
// counted_intervals has to be applied beforehand.
double to_ms(std::uint32_t ns)
{
    return ns / 1e6;
}

std::vector<double> sorted_ms(const std::vector<const std::vector<std::uint32_t> *> &runs)
{
    std::vector<double> all;
    size_t total = 0;
    for (const std::vector<std::uint32_t> *run : runs)
        total += run->size();
    all.reserve(total);
    for (const std::vector<std::uint32_t> *run : runs)
        for (std::uint32_t ns : *run)
            all.push_back(to_ms(ns));
    std::sort(all.begin(), all.end());
    return all;
}

// The frame rate over the `share`-th slowest frames: 1 / share of them,
// rounded up. sorted is ascending and not empty.
double low_fps(const std::vector<double> &sorted, size_t share)
{
    // Division rounded up, so a single frame still gives a count of 1; with share 100, 250 frames
    // give 3. If those three took 20 ms each, the low is 1000 * 3 / 60 = 50 fps.
    size_t count = (sorted.size() + share - 1) / share;
    double total_ms = 0.0;
    for (size_t i = sorted.size() - count; i < sorted.size(); ++i)
        total_ms += sorted[i];
    // Intervals that are all zero would divide by zero, so they give a rate of 0.
    return total_ms > 0.0 ? 1000.0 * static_cast<double>(count) / total_ms : 0.0;
}

std::uint64_t stutters_of(const std::vector<std::uint32_t> &intervals_ns, double stutter_ms)
{
    if (intervals_ns.empty())
        return 0;
    std::vector<double> sorted = sorted_ms({&intervals_ns});
    double limit = stutter_ms > 0.0 ? stutter_ms : 2.0 * quantile(sorted, 0.5);
    // upper_bound stops at the first time strictly above the limit, so a frame exactly at it is no
    // stutter. Times of 10, 10, 10 and 21 ms have a median of 10 and a limit of 20, hence one
    // stutter.
    return static_cast<std::uint64_t>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), limit));
}

FrameTimeSummary summary_of(const std::vector<double> &sorted)
{
    FrameTimeSummary summary;
    if (sorted.empty())
        return summary;
    summary.frames = sorted.size();
    summary.p50_ms = quantile(sorted, 0.5);
    summary.p90_ms = quantile(sorted, 0.9);
    summary.p99_ms = quantile(sorted, 0.99);
    summary.p999_ms = quantile(sorted, 0.999);
    summary.max_ms = sorted.back();
    summary.low_1pct_fps = low_fps(sorted, 100);
    summary.low_01pct_fps = low_fps(sorted, 1000);
    return summary;
}

} // namespace

FrameTimeSummary summarize_frame_times(const std::vector<std::uint32_t> &intervals_ns, double stutter_ms)
{
    return summarize_cell_frame_times({&intervals_ns}, stutter_ms);
}

FrameTimeSummary summarize_cell_frame_times(const std::vector<const std::vector<std::uint32_t> *> &runs,
                                            double stutter_ms)
{
    FrameTimeSummary summary = summary_of(sorted_ms(runs));
    for (const std::vector<std::uint32_t> *run : runs)
        summary.stutters += stutters_of(*run, stutter_ms);
    return summary;
}

std::vector<std::uint32_t> counted_intervals(const std::vector<std::uint32_t> &intervals_ns)
{
    if (intervals_ns.empty())
        return {};
    return std::vector<std::uint32_t>(intervals_ns.begin() + 1, intervals_ns.end());
}

const std::vector<double> frame_time_curve_percents = {0, 1, 5, 10, 25, 50, 75, 90, 95, 99, 99.5, 99.9, 100};

std::vector<std::pair<double, double>>
frame_time_curve(const std::vector<const std::vector<std::uint32_t> *> &runs)
{
    std::vector<double> sorted = sorted_ms(runs);
    std::vector<std::pair<double, double>> curve;
    if (sorted.empty())
        return curve;
    for (double percent : frame_time_curve_percents)
        curve.push_back({percent, quantile(sorted, percent / 100.0)});
    return curve;
}

std::vector<double> frame_time_trace(const std::vector<std::uint32_t> &intervals_ns, std::size_t points)
{
    size_t n = intervals_ns.size();
    // Having no more buckets than frames gives each bucket at least one frame, which max_element
    // needs because its result is dereferenced. Zero points count as one. Five frames in two
    // buckets split into [0, 2) and [2, 5).
    size_t buckets = std::min(n, std::max<size_t>(points, 1));
    std::vector<double> trace;
    trace.reserve(buckets);
    for (size_t i = 0; i < buckets; ++i) {
        auto first = intervals_ns.begin() + static_cast<std::ptrdiff_t>(i * n / buckets);
        auto last = intervals_ns.begin() + static_cast<std::ptrdiff_t>((i + 1) * n / buckets);
        trace.push_back(to_ms(*std::max_element(first, last)));
    }
    return trace;
}

} // namespace sweep
