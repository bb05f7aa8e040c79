// Native profiles of a sweep's cells: after its runs, one more run of each
// cell on the wall clock, sampled by perf, read into where its time went.
#ifndef SPRITEBENCH_SWEEP_NATIVE_PROFILES_H
#define SPRITEBENCH_SWEEP_NATIVE_PROFILES_H

#include "sweep/cli/options.h"
#include "sweep/results/results.h"
#include "sweep/run/setup.h"

namespace sweep {

/*
 * One at a time, so that no other run shares the machine with it, each
 * cell that did not fail runs once more for --time seconds (a counted
 * sweep's cell too, with its placement seed and input), under perf record;
 * its samples from the frame loop's start to the run's end become the
 * cell's profile, kept in results. A cell whose sampled run or perf script
 * fails keeps the reason instead. An interrupt ends the profiles there.
 */
void take_native_profiles(const SweepOptions &options, const SweepSetup &setup, SweepResults *results);

} // namespace sweep

#endif
