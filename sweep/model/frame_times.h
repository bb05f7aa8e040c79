// Frame-time statistics of a run and of a cell's runs: percentiles, the
// slowest frame, "1 % low" and "0.1 % low" frame rates and stutters, with a
// trace and a percentile curve for plotting.
#ifndef SPRITEBENCH_SWEEP_FRAME_TIMES_H
#define SPRITEBENCH_SWEEP_FRAME_TIMES_H

#include <cstdint>
#include <utility>
#include <vector>

namespace sweep {

struct FrameTimeSummary {
    std::uint64_t frames = 0; // frame times summarised; 0 leaves the rest 0
    double p50_ms = 0.0;
    double p90_ms = 0.0;
    double p99_ms = 0.0;
    double p999_ms = 0.0;
    double max_ms = 0.0;
    double low_1pct_fps = 0.0;
    double low_01pct_fps = 0.0;
    std::uint64_t stutters = 0;
    // What the probe's file says beside its frame times, set by whoever read
    // it (the summaries here leave both 0): the frame ends it counted, which
    // are more than frames + 1 a run when its log filled up, and the runs
    // whose log did (0 or 1 for a run).
    std::uint64_t frames_seen = 0;
    std::uint64_t cut_logs = 0;
};

/*
 * Percentiles interpolate linearly between order statistics (as
 * sweep::quantile does). The "1 % low" is the frame rate over the slowest
 * 1 % of frames, as CapFrameX and MangoHud's logs report it: the number of
 * those frames over their total time, which is 1000 over their mean frame
 * time in milliseconds. The slowest 1 % is the ceil(n / 100) longest frame
 * times, so there is one as soon as there is a frame; the "0.1 % low"
 * likewise with ceil(n / 1000). A stutter is a frame longer than
 * stutter_ms milliseconds, or with stutter_ms 0 longer than twice the
 * median frame time of its own run. The intervals given are those the
 * statistics count: without a run's first, its start-up (counted_intervals).
 */
FrameTimeSummary summarize_frame_times(const std::vector<std::uint32_t> &intervals_ns, double stutter_ms = 0.0);

// The frame times of a cell's runs pooled, except stutters, which are
// counted in each run against that run's median and added up.
FrameTimeSummary summarize_cell_frame_times(const std::vector<const std::vector<std::uint32_t> *> &runs,
                                            double stutter_ms = 0.0);

/*
 * A run's intervals as the statistics count them: all but the first, from
 * the first frame's end to the second's, which holds the start-up (the
 * window mapped, caches cold: 14 to 19 ms under Xvfb where the rest take
 * well under one).
 */
std::vector<std::uint32_t> counted_intervals(const std::vector<std::uint32_t> &intervals_ns);

// The percentiles of the curve, from the fastest frame (0) to the slowest (100).
extern const std::vector<double> frame_time_curve_percents;

// [percent, milliseconds] at each of frame_time_curve_percents, over the
// runs pooled; empty when there are no frame times.
std::vector<std::pair<double, double>>
frame_time_curve(const std::vector<const std::vector<std::uint32_t> *> &runs);

/*
 * The run's frame times in order, in milliseconds, cut into at most
 * `points` buckets of consecutive frames, each given by its slowest frame
 * so that no spike is averaged away. Bucket i holds frames
 * [i * n / points, (i + 1) * n / points).
 */
std::vector<double> frame_time_trace(const std::vector<std::uint32_t> &intervals_ns, std::size_t points = 2000);

} // namespace sweep

#endif
