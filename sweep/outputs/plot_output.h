// The sweep's plot: frame rate against sprite count on log scales, one line
// per depth and runtime, drawn by gnuplot as plot.svg and plot.png.
#ifndef SPRITEBENCH_SWEEP_PLOT_OUTPUT_H
#define SPRITEBENCH_SWEEP_PLOT_OUTPUT_H

#include <string>
#include <vector>

#include "sweep/results/results.h"

// Writes plot.dat and plot.gp into dir and runs gnuplot on them. False,
// with a one-line reason, when there is nothing to plot (no cell with runs
// and more than 0 sprites) or gnuplot fails.
bool write_plot(const std::string &dir, const SweepResults &results, const std::vector<CellOutcome> &outcomes,
                std::string *error);

#endif
