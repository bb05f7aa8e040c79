// The sweep's frame-time plot: the frame-time trace of each cell's median
// run beside each cell's distribution, drawn by gnuplot as
// frame-times.svg and frame-times.png.
#ifndef SPRITEBENCH_SWEEP_FRAME_TIME_PLOT_H
#define SPRITEBENCH_SWEEP_FRAME_TIME_PLOT_H

#include <string>

#include "sweep/outputs/plot_output.h"

namespace sweep {

// The files of the frame-time plot, for clearing an output directory.
extern const char *const frame_time_plot_files[];

// Writes frame-times.dat and frame-times.gp into dir from the frame-time
// trace and curve of each cell and has gnuplot draw
// them; no plot, with a note, when no cell has frame times or gnuplot is
// missing. Throws Error as write_plot does.
PlotResult write_frame_time_plot(const std::string &dir, const SweepSummary &summary);

} // namespace sweep

#endif
