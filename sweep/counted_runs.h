// A counted sweep's runs: each run under callgrind with its dump kept under
// the output directory's callgrind/, and how many run at a time.
#ifndef SPRITEBENCH_SWEEP_COUNTED_RUNS_H
#define SPRITEBENCH_SWEEP_COUNTED_RUNS_H

#include <string>

#include "sweep/plan/matrix.h"
#include "sweep/plan/schedule.h"
#include "sweep/results/results.h"
#include "sweep/run/run_request.h"
#include "sweep/run/setup.h"

namespace sweep {

// The cell's directory name under callgrind/: its key with every byte but
// letters, digits, '.', '_' and '-' made '-'.
std::string cell_slug(const Cell &cell);

// How many runs go at a time: --jobs, else the cores the sweep may use
// (all of them counted runs, 1 otherwise).
int jobs_for(const SweepOptions &options);

/*
 * One counted run of a scheduled cell: the request run under callgrind,
 * its dump kept as callgrind/SLUG/callgrind.out.RUN (RUN "warmup-N" or
 * "run-N", from 1), its counts in the record. A run that completed but
 * left no readable count fails with the reason.
 */
void run_counted(const SweepOptions &options, const SweepSetup &setup, const RunRequest &request, const Cell &cell,
                 const ScheduledRun &scheduled, RunRecord *record);

} // namespace sweep

#endif
