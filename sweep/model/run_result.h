// What one run of the benchmark gave: how it ended, what its report said,
// what it used and what the machine's counters saw.
#ifndef SPRITEBENCH_SWEEP_RUN_RESULT_H
#define SPRITEBENCH_SWEEP_RUN_RESULT_H

#include <string>
#include <utility>
#include <vector>

#include "sweep/model/resource_usage.h"

namespace sweep {

struct SurfaceReport {
    int screen_depth = 0; // 0 until the report names it
    bool screen_in_video_memory = false;
    bool double_buffered = false;
    bool sprite_in_video_memory = false;
    bool hardware_blit = false;
    bool rle_blit = false;
};

struct BenchmarkReport {
    bool has_surface = false;
    SurfaceReport surface;
    bool has_frame_rate = false; // exactly one frame-rate line, with a usable rate
    double frame_rate = 0.0;
    std::string problem; // why there is no usable frame rate, one line
};

// What a run's counters said: each event it had with its count over the
// whole run (task_clock in nanoseconds), and why the others are absent.
struct NativeCounts {
    std::vector<std::pair<std::string, double>> values;
    std::string absent; // "cycles: No such file or directory; ..." or ""
    bool has(const std::string &name) const;
    double of(const std::string &name) const; // 0 when absent
};

enum class RunOutcome { ok, failed, interrupted };

struct RunResult {
    RunOutcome outcome = RunOutcome::failed;
    int exit_status = -1; // -1 when the child did not exit by itself
    int signal = 0;       // the signal that ended it, 0 when none
    bool timed_out = false;
    std::string reason; // why a failed run failed, one line
    std::string stderr_line;
    BenchmarkReport report;
    std::string started_at; // UTC, ISO 8601
    double elapsed_seconds = 0.0;
    // Whether the frame loop was seen starting, and how long after launch.
    bool loop_started = false;
    bool startup_timed_out = false; // ended for not reaching the loop in time
    double startup_seconds = 0.0;
    // When the loop was seen starting and when the run was ended, in
    // seconds of CLOCK_MONOTONIC (0 when it did not start).
    double loop_start_clock = 0.0;
    double loop_end_clock = 0.0;
    // Why an earlier attempt of this run was made again, or "".
    std::string retried;
    bool has_usage = false; // the benchmark was started and reaped
    ResourceUsage usage;
    bool has_native = false; // native_counters was asked and the benchmark reaped
    NativeCounts native;
};

} // namespace sweep

#endif
