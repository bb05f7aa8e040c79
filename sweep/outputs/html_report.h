// A sweep's report as one self-contained HTML page (report.html), built
// from its summary.json.
#ifndef SPRITEBENCH_SWEEP_HTML_REPORT_H
#define SPRITEBENCH_SWEEP_HTML_REPORT_H

#include <string>

#include <nlohmann/json.hpp>

namespace sweep {

/*
 * The page: how the sweep was run (command line, time, machine, runtimes,
 * benchmarks), the main plot, the table with one row per cell, each cell's
 * runs, the failed cells with their reasons, and the frame times when the
 * sweep recorded them. Every text from the summary is escaped; fields the
 * summary lacks are left out rather than refused.
 */
std::string report_page(const nlohmann::json &summary);

} // namespace sweep

#endif
