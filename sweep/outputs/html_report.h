// A sweep's report as one self-contained HTML page (report.html), built
// from the model of the sweep that summary.json holds.
#ifndef SPRITEBENCH_SWEEP_HTML_REPORT_H
#define SPRITEBENCH_SWEEP_HTML_REPORT_H

#include <string>

#include "sweep/model/results.h"

namespace sweep {

/*
 * The page: how the sweep was run (command line, time, machine, runtimes,
 * benchmarks), the main plot, the table with one row per cell, each cell's
 * runs, the failed cells with their reasons, the frame times when the
 * sweep recorded them, and each cell's resource usage. Every text from the
 * sweep is escaped; facts it lacks (a summary of an older version) are
 * left out.
 */
std::string report_page(const SweepSummary &summary);

} // namespace sweep

#endif
