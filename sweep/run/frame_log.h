// Reading the frame-time file the probe writes when a benchmark run ends.
#ifndef SPRITEBENCH_SWEEP_FRAME_LOG_H
#define SPRITEBENCH_SWEEP_FRAME_LOG_H

#include <cstdint>
#include <string>
#include <vector>

namespace sweep {

struct FrameLog {
    std::uint64_t frames = 0;       // frame ends the probe saw
    std::uint64_t first_end_ns = 0; // CLOCK_MONOTONIC
    std::uint64_t last_end_ns = 0;
    std::vector<std::uint32_t> intervals_ns; // between consecutive frame ends
};

// Whether the probe's buffer filled up: it counted more frames than the
// intervals it kept account for, so they cover only the run's first part.
inline bool is_cut(const FrameLog &log)
{
    return log.frames > log.intervals_ns.size() + 1;
}

// The largest file read: ten million frames of up to 5 bytes each.
constexpr std::size_t largest_frame_log_bytes = 64u << 20;

// Decodes the file's bytes; throws Error naming `name` when they are not a
// whole frame-time file of the version read here.
FrameLog parse_frame_log(const std::string &bytes, const std::string &name);

// Reads and decodes the file at path; throws Error as read_file does.
FrameLog read_frame_log(const std::string &path);

/*
 * The frame rate of the frames the log stamped, timed in nanoseconds from
 * the second frame's end to the last's: the first interval holds the
 * start-up, as the frame-time figures count (counted_intervals). Throws
 * Error, with the reason, when they cannot give one: fewer than three
 * frame ends, no intervals kept, or no time between them.
 */
double frame_log_rate(const FrameLog &log);

} // namespace sweep

#endif
