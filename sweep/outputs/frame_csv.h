// The frames subcommand: one run's frame-time file (.sbf) as CSV, a row per
// interval, so that a trace can be read in any spreadsheet or plotted.
#ifndef SPRITEBENCH_SWEEP_FRAME_CSV_H
#define SPRITEBENCH_SWEEP_FRAME_CSV_H

#include <iosfwd>
#include <string>

#include "sweep/cli/options.h"
#include "sweep/run/frame_log.h"

namespace sweep {

/*
 * "frame,end_ms,interval_ms,counted": frame is the number of the frame
 * whose end closes the interval (from 2; frame 1's end opens the first),
 * end_ms its end after frame 1's, interval_ms the interval; counted is 0
 * for the first interval, the start-up the statistics leave out, 1 for the
 * rest. An interval the probe kept as 2^32 - 1 ns or more is written as
 * that and ends the end times' meaning; none is dropped.
 */
std::string frame_times_csv(const FrameLog &log);

// Reads options.file and writes the CSV to options.output or out; throws
// Error naming the file when it cannot be read or written.
int run_frames(const FramesOptions &options, std::ostream &out);

} // namespace sweep

#endif
