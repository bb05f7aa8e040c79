// Per-cell outcome of a sweep from its list of runs.
#include "sweep/results/results.h"

#include <algorithm>
#include <cmath>

#include "sweep/model/measures.h"

namespace sweep {

namespace {

// A measured run with frame times.
struct TimedRun {
    // Points into the sweep's list of runs without owning it, so that list must outlive this and
    // stay unmoved.
    const RunRecord *run;
};

// The run whose trace the cell shows: the slowest or the median by frame
// rate (the lower middle one of an even count), or the one of that number.
const TimedRun *trace_run_of(const std::vector<TimedRun> &runs, const TraceChoice &choice)
{
    // The choice counts runs from 1 while index starts at 0. A number that matches none of these
    // runs gives null, and the caller then shows no trace.
    if (choice.kind == TraceKind::run) {
        for (const TimedRun &timed : runs)
            if (timed.run->index + 1 == choice.run)
                return &timed;
        return nullptr;
    }
    // Pointers are sorted rather than the runs, so the caller's order stays as it was and the
    // result points into the caller's vector. The list must not be empty here, which the caller
    // checks first.
    std::vector<const TimedRun *> by_rate;
    for (const TimedRun &timed : runs)
        by_rate.push_back(&timed);
    // Stable, so runs of equal frame rate keep their order and the same run is picked each time.
    std::stable_sort(by_rate.begin(), by_rate.end(), [](const TimedRun *a, const TimedRun *b) {
        return a->run->result.report.frame_rate < b->run->result.report.frame_rate;
    });
    // Of 4 runs the median choice is position 1, the second slowest; of 5 it is position 2, the
    // middle one.
    return choice.kind == TraceKind::slowest ? by_rate.front() : by_rate[(by_rate.size() - 1) / 2];
}

// The cell's frame-time figures from its measured runs with frame times.
void summarize_frame_times_of(CellOutcome *outcome, const std::vector<TimedRun> &runs, const SweepResults &results)
{
    if (runs.empty())
        return;
    std::vector<const std::vector<std::uint32_t> *> frames;
    for (const TimedRun &timed : runs)
        frames.push_back(&timed.run->frame_times_ns);
    outcome->has_frame_times = true;
    outcome->frame_times = summarize_cell_frame_times(frames, results.stutter_ms);
    // These totals are added after the assignment above, which replaces the whole of frame_times
    // and would wipe them out if it came later.
    for (const TimedRun &timed : runs) {
        outcome->frame_times.frames_seen += timed.run->frame_summary.frames_seen;
        outcome->frame_times.cut_logs += timed.run->frame_summary.cut_logs;
    }
    outcome->frame_time_curve = frame_time_curve(frames);
    outcome->trace_chosen = trace_choice_text(results.trace);

    // The cell's other frame-time figures are already filled in, so asking for a run that is not
    // among these loses only the trace.
    const TimedRun *shown = trace_run_of(runs, results.trace);
    if (!shown)
        return;
    outcome->trace_run = shown->run->index + 1;
    outcome->trace_rate = shown->run->result.report.frame_rate;
    outcome->frame_time_trace = frame_time_trace(shown->run->frame_times_ns);
}

} // namespace

// Works in two passes: the first sorts the runs into their cells, the second summarizes each cell
// once all of its runs are known. The outcomes keep the order of results.cells.
std::vector<CellOutcome> summarize_cells(const SweepResults &results)
{
    std::vector<CellOutcome> outcomes(results.cells.size());
    // Both lists run parallel to outcomes, with the same cell index. They hold pointers into
    // results.runs, which stays unchanged throughout.
    std::vector<std::vector<TimedRun>> timed(results.cells.size());
    std::vector<std::vector<const CountedRun *>> counted(results.cells.size());
    for (size_t i = 0; i < outcomes.size(); ++i) {
        outcomes[i].cell = results.cells[i];
        outcomes[i].planned_runs = results.planned_runs_per_cell;
    }

    // The run's cell number is used as an index unchecked, so it must lie within results.cells.
    for (const RunRecord &run : results.runs) {
        CellOutcome &outcome = outcomes[static_cast<size_t>(run.cell)];
        const RunResult &result = run.result;
        // Warm-up and failed runs count here too. The first surface reported becomes the cell's,
        // and later ones are only compared with it.
        if (result.report.has_surface) {
            if (!outcome.has_surface) {
                outcome.has_surface = true;
                outcome.surface = result.report.surface;
            } else if (outcome.surface != result.report.surface) {
                outcome.surface_varied = true;
            }
        }
        // Only the first failure is kept, and a failed warm-up run counts as one.
        if (result.outcome == RunOutcome::failed && !outcome.failure)
            outcome.failure = RunFailure{result.reason, result.exit_status, result.signal, result.timed_out,
                                         result.stderr_line};
        // From here on only completed runs outside the warm-up count, so rounds holds exactly the
        // runs the cell's figures rest on.
        if (result.outcome == RunOutcome::ok && !run.warmup) {
            if (run.has_frame_times)
                timed[static_cast<size_t>(run.cell)].push_back({&run});
            if (run.has_counts)
                counted[static_cast<size_t>(run.cell)].push_back(&run.counted);
            outcome.rounds.push_back(run.index);
            // The size is 1 just after the first measured run was added, so the event names are
            // taken once and not repeated for each run.
            if (result.has_native && outcome.rounds.size() == 1) {
                for (const auto &value : result.native.values)
                    outcome.native_events.push_back(value.first);
                outcome.native_absent = result.native.absent;
            }
            // Every measure's per-run values, frame times' too, so that
            // compare --measure can pair them by round; a run that completed
            // has its frame rate.
            for (const Measure &measure : measures()) {
                // Tests whether there is a value, not whether it is nonzero, so a measured 0 is
                // kept. A measure that no run has gets no entry at all.
                if (std::optional<double> value = run_value(measure, run))
                    outcome.measures[measure.name].push_back(*value);
            }
        }
    }

    for (size_t i = 0; i < outcomes.size(); ++i) {
        CellOutcome &outcome = outcomes[i];
        outcome.summary = summarize_runs(frame_rates(outcome));
        summarize_frame_times_of(&outcome, timed[i], results);
        if (!counted[i].empty()) {
            outcome.has_counted = true;
            outcome.counted = summarize_counted(counted[i], counted_fields(), results.profile_functions);
            outcome.counted.depth = outcome.cell.depth;
        }
        int index = static_cast<int>(i);
        // Native profiles are keyed by cell index; a cell without an entry keeps its defaults.
        if (auto found = results.native_profiles.find(index); found != results.native_profiles.end()) {
            outcome.has_native_profile = true;
            outcome.native_profile = found->second;
        }
        if (auto found = results.native_profile_failures.find(index);
            found != results.native_profile_failures.end())
            outcome.native_profile_absent = found->second;
        // A failure outranks the count of runs: with 5 planned, 4 completed and 1 failed the cell
        // is failed, while 4 completed and none failed is incomplete. Even 5 completed runs do not
        // clear a failed warm-up.
        if (outcome.failure)
            outcome.status = CellStatus::failed;
        else if (static_cast<int>(outcome.rounds.size()) < outcome.planned_runs)
            outcome.status = CellStatus::incomplete;
        else
            outcome.status = CellStatus::ok;
    }
    return outcomes;
}

// Only the cells are computed, by summarize_cells; the context, benchmarks and images are carried
// over as the sweep recorded them.
SweepSummary summarize(const SweepResults &results)
{
    SweepSummary summary;
    summary.version = SPRITEBENCH_VERSION;
    summary.context = results.context;
    summary.benchmarks = results.benchmarks;
    summary.images = results.images;
    summary.cells = summarize_cells(results);
    return summary;
}

} // namespace sweep
