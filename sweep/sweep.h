// A whole sweep: checks its input, runs the schedule, writes the output
// directory and returns the exit status.
#ifndef SPRITEBENCH_SWEEP_SWEEP_H
#define SPRITEBENCH_SWEEP_SWEEP_H

#include <iosfwd>

#include "sweep/cli/options.h"

namespace sweep {

// 0 when every cell ran, 1 when a cell failed or the sweep was interrupted,
// 2 for bad input or an output that cannot be written.
int run_sweep(const SweepOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
