// spritebench-sweep calibrate: the plan counted and timed, the fitted cost
// model and both models' errors, on the terminal and in calibration.json.
#ifndef SPRITEBENCH_SWEEP_CALIBRATE_H
#define SPRITEBENCH_SWEEP_CALIBRATE_H

#include <functional>
#include <ostream>
#include <string>

#include "sweep/calibrate/calibration.h"
#include "sweep/cli/options.h"

namespace sweep {

// What a sweep is to the calibration: the driver's, which runs one and
// writes its outputs, returning its exit status.
using SweepRunner = std::function<int(const SweepOptions &)>;

// The two sweeps' options: the counted one into OUT/counted, the timed one
// into OUT/timed, both from the same placement of the sprites.
SweepOptions counted_sweep_options(const CalibrateOptions &options);
SweepOptions timed_sweep_options(const CalibrateOptions &options);

// The tables: per cell, and per pair of cells, as Markdown.
std::string calibration_tables(const Calibration &calibration);

/*
 * Runs both sweeps, reads their summaries back, and writes
 * OUT/calibration.json and OUT/calibration.md, the tables also to out.
 * A sweep that fails ends the calibration with its status.
 */
int run_calibration(const CalibrateOptions &options, const SweepRunner &sweep, std::ostream &out);

} // namespace sweep

#endif
