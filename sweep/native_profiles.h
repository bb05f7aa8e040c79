// Native profiles of a sweep's cells: after its runs, one more run of each
// cell on the wall clock, sampled by perf, read into where its time went.
#ifndef SPRITEBENCH_SWEEP_NATIVE_PROFILES_H
#define SPRITEBENCH_SWEEP_NATIVE_PROFILES_H

#include <ostream>

#include "sweep/cli/options.h"
#include "sweep/results/results.h"
#include "sweep/run/setup.h"

namespace sweep {

/*
 * perf's unwinder loses some runs' chains where others of the same cell
 * are whole: classic SDL's 32 bpp blit, one sampled run in two or so,
 * comes back with no caller for every sample in glibc's AVX-512 memmove
 * (a quarter of the samples). A run unwound to main for less than this
 * share of its samples is made again, up to the attempts, and the most
 * whole kept.
 */
constexpr double native_whole_enough = 0.95;
constexpr int native_profile_attempts = 3;

/*
 * One at a time, so that no other run shares the machine with it, each
 * cell that did not fail runs once more for --time seconds (a counted
 * sweep's cell too, with its placement seed and input), under perf record;
 * its samples from the frame loop's start to the run's end become the
 * cell's profile, kept in results. A cell whose sampled run or perf script
 * fails keeps the reason instead. An interrupt ends the profiles there.
 * What it does and what fails goes on err.
 */
void take_native_profiles(const SweepOptions &options, const SweepSetup &setup, SweepResults *results,
                          std::ostream &err);

} // namespace sweep

#endif
