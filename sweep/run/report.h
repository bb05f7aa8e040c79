// Reading the benchmark's report: the surfaces SDL granted and the frame rate.
#ifndef SPRITEBENCH_SWEEP_REPORT_H
#define SPRITEBENCH_SWEEP_REPORT_H

#include <string>

#include "sweep/model/run_result.h"

namespace sweep {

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
