// Making a run again when it died before it measured anything, and when a
// cell goes on after a failure.
#include "sweep/run/retry.h"

namespace sweep {

bool worth_retrying(const RunResult &result)
{
    return result.outcome == RunOutcome::failed && result.signal != 0 && !result.loop_started &&
           !result.startup_timed_out && !result.timed_out;
}

RunResult run_with_retry(const RunRequest &request, const std::function<RunResult(const RunRequest &)> &run)
{
    RunResult first = run(request);
    if (!worth_retrying(first) || (request.interrupted && *request.interrupted))
        return first;
    RunResult second = run(request);
    second.retried = "the first attempt " + first.reason + " before its frame loop";
    return second;
}

bool cell_stops(int completed_runs, int failed_runs)
{
    return failed_runs > 0 && (completed_runs == 0 || failed_runs >= failures_that_stop_a_cell);
}

} // namespace sweep
