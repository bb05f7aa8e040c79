// Per-cell outcome of a sweep from its list of runs.
#include "sweep/results/results.h"

namespace sweep {

std::vector<CellOutcome> summarize_cells(const SweepResults &results)
{
    std::vector<CellOutcome> outcomes(results.cells.size());
    for (CellOutcome &outcome : outcomes)
        outcome.planned_runs = results.planned_runs_per_cell;

    for (const RunRecord &run : results.runs) {
        CellOutcome &outcome = outcomes[static_cast<size_t>(run.cell)];
        const RunResult &result = run.result;
        if (result.report.has_surface) {
            if (!outcome.has_surface) {
                outcome.has_surface = true;
                outcome.surface = result.report.surface;
            } else if (outcome.surface != result.report.surface) {
                outcome.surface_varied = true;
            }
        }
        if (result.outcome == RunOutcome::failed && !outcome.failure)
            outcome.failure = &result;
        if (result.outcome == RunOutcome::ok && !run.warmup) {
            outcome.rates.push_back(result.report.frame_rate);
            outcome.rounds.push_back(run.index);
        }
    }

    for (CellOutcome &outcome : outcomes) {
        outcome.summary = summarize_runs(outcome.rates);
        if (outcome.failure)
            outcome.status = CellStatus::failed;
        else if (static_cast<int>(outcome.rates.size()) < outcome.planned_runs)
            outcome.status = CellStatus::incomplete;
        else
            outcome.status = CellStatus::ok;
    }
    return outcomes;
}

const char *status_name(CellStatus status)
{
    switch (status) {
    case CellStatus::ok:
        return "ok";
    case CellStatus::failed:
        return "failed";
    case CellStatus::incomplete:
        return "incomplete";
    }
    return "failed";
}

} // namespace sweep
