// Summarising a sweep's runs: per cell its outcome, and the model every
// output takes.
#ifndef SPRITEBENCH_SWEEP_RESULTS_H
#define SPRITEBENCH_SWEEP_RESULTS_H

#include <vector>

#include "sweep/cli/options.h"
#include "sweep/model/results.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/report.h"
#include "sweep/run/runner.h"

namespace sweep {

// A cell is failed when one of its runs failed, incomplete when it has
// fewer measured runs than planned (an interrupt), ok otherwise. Interrupted
// runs count for nothing.
std::vector<CellOutcome> summarize_cells(const SweepResults &results);

SweepSummary summarize(const SweepResults &results);

} // namespace sweep

#endif
