// Reading the benchmark's report: the surfaces SDL granted and the frame rate.
#ifndef SPRITEBENCH_SWEEP_REPORT_H
#define SPRITEBENCH_SWEEP_REPORT_H

#include <string>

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

/*
 * A report holds one frame rate, finite and 0 or more. No frame-rate line,
 * two of them, or a rate such as nan, inf, -5.00 or 1e400 (beyond a double)
 * leaves has_frame_rate false and says why in problem.
 */
BenchmarkReport parse_report(const std::string &text);

bool operator==(const SurfaceReport &a, const SurfaceReport &b);
inline bool operator!=(const SurfaceReport &a, const SurfaceReport &b)
{
    return !(a == b);
}

// Short form for tables: "8 bpp sys, sprite sys, RLE".
std::string describe_surface(const SurfaceReport &surface);

// The first line of text without its line end; "" for empty text.
std::string first_line(const std::string &text);

} // namespace sweep

#endif
