// Second chances: a run made again, once, when a signal ended it before its
// frame loop started (on a loaded machine something outside the benchmark,
// an OOM kill or a stray SIGTERM, can end a start-up that never got to
// measure), and a cell that goes on after a failed run once it has measured.
#ifndef SPRITEBENCH_SWEEP_RETRY_H
#define SPRITEBENCH_SWEEP_RETRY_H

#include <functional>

#include "sweep/run/runner.h"

namespace sweep {

// Whether the run died by a signal before its frame loop: no measurement
// was lost, and a second attempt is fair.
bool worth_retrying(const RunResult &result);

/*
 * Runs the request; when the attempt is worth retrying, runs it once more
 * and returns the second attempt with `retried` saying why. The attempt is
 * made through `run` (run_benchmark unless a test gives another).
 */
RunResult run_with_retry(const RunRequest &request,
                         const std::function<RunResult(const RunRequest &)> &run = run_benchmark);

/*
 * Whether a cell stops after a failed run: when none of its runs had
 * completed before (the failure is the configuration's, such as a depth SDL
 * refuses, and would come again every run) or at its third failure. A cell
 * that has measured keeps going, so one lost run costs one round only.
 */
constexpr int failures_that_stop_a_cell = 3;
bool cell_stops(int completed_runs, int failed_runs);

} // namespace sweep

#endif
