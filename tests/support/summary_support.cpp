// Models of sweeps written and read back by the summary's own code.
#include "tests/support/summary_support.h"

#include "sweep/model/statistics.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/writer.h"

// Builds small, fixed sweep models in memory, each function feeding the next: a cell goes into an
// outcome, outcomes go into a sweep, and the counted sweep adds cycle counts for each run to such
// a sweep. round_trip passes a finished sweep through the summary's text, so it belongs after a
// test's own changes. The two builders of compared cells stand apart and fill in comparison
// results directly, with no judging done.
sweep::Cell test_cell(int depth, int sprites, const std::string &runtime)
{
    return {runtime, "dummy", 640, 480, depth, 0, sprites};
}

sweep::CellOutcome test_outcome(const sweep::Cell &cell, std::vector<double> runs, sweep::CellStatus status)
{
    sweep::CellOutcome outcome;
    outcome.cell = cell;
    outcome.status = status;
    // The plan follows the number of runs given, so a test that wants a run missing has to change
    // this field afterwards.
    outcome.planned_runs = static_cast<int>(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        outcome.rounds.push_back(static_cast<int>(i));
    outcome.measures["fps"] = runs;
    outcome.summary = sweep::summarize_runs(runs);
    return outcome;
}

sweep::SweepSummary test_sweep(std::vector<sweep::CellOutcome> cells)
{
    sweep::SweepSummary summary;
    summary.version = "0.0.0";
    summary.context.machine.hostname = "host";
    summary.context.runs = 3;
    summary.context.run_seconds = 2.0;
    summary.context.started = "2026-01-01T00:00:00.000Z";
    // The name matches test_cell's default runtime; a cell built with another runtime has no entry
    // here.
    summary.context.runtimes = {{"system", "", "/usr/lib/libSDL-1.2.so.0", "1.2.15"}};
    summary.context.video_drivers = {{"dummy", "dummy", "", ""}};
    summary.benchmarks = {{"spritebench", "/bin/spritebench", std::string(64, 'a')}};
    summary.images = {{"icon.bmp", "/share/icon.bmp", std::string(64, 'b')}};
    summary.cells = std::move(cells);
    return summary;
}

sweep::SweepSummary test_counted_sweep(const std::vector<double> &cycles)
{
    sweep::CellOutcome outcome = test_outcome(test_cell(32, 1000), std::vector<double>(cycles.size(), 60.0));
    outcome.has_counted = true;
    outcome.counted.runs = static_cast<int>(cycles.size());
    outcome.counted.frames = 4;
    for (double value : cycles) {
        sweep::CountedMeasures run;
        run.instructions = value / 2.0;
        run.estimated_cycles = value;
        outcome.counted.each.push_back(run);
        outcome.measures["estimated_cycles"].push_back(value);
    }
    // Taken by position without sorting: three runs give index 3 / 2 = 1, the second. So cycles
    // needs at least one value, and ascending order for this to be the median.
    outcome.counted.median = outcome.counted.each[outcome.counted.each.size() / 2];
    sweep::SweepSummary summary = test_sweep({outcome});
    summary.context.counted = sweep::CountedFacts{2, 4, 1, "32768,8,64", "32768,8,64", "8388608,16,64", 60};
    return summary;
}

sweep::SweepSummary round_trip(const sweep::SweepSummary &summary)
{
    return sweep::summary_from_text("test/summary.json", sweep::summary_text(summary));
}

sweep::ComparedCell compared_cell(const std::string &configuration, double ratio, double low, double high,
                                  double p, sweep::Verdict verdict, double baseline_median)
{
    sweep::ComparedCell cell;
    cell.configuration = configuration;
    cell.baseline = "old";
    cell.candidate = "new";
    cell.has_ratio = true;
    cell.ratio = ratio;
    cell.estimate = ratio;
    cell.interval = {low, high, true};
    cell.p_value = p;
    // Taken as given, not worked out from the interval or p, so the caller keeps the three
    // consistent.
    cell.verdict = verdict;
    cell.baseline_median = baseline_median;
    // A baseline of 200 with ratio 0.9 gives 180.
    cell.candidate_median = baseline_median * ratio;
    cell.baseline_runs = 9;
    cell.candidate_runs = 9;
    return cell;
}

sweep::ComparedCell uncompared_cell(const std::string &configuration, sweep::CellState state,
                                    const std::string &reason)
{
    sweep::ComparedCell cell;
    cell.configuration = configuration;
    cell.baseline = "old";
    cell.candidate = "new";
    cell.state = state;
    cell.side = "candidate";
    cell.reason = reason;
    cell.baseline_runs = 9;
    return cell;
}
