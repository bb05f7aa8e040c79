// What a sweep measures in each run, as one table. A row names a measure,
// its unit, which way is better, how a cell summarises it and its column
// text; runs.csv, summary.json, summary.md and report.html take their
// measure columns from it. Adding a measure is a row here and the code that
// measures it.
#ifndef SPRITEBENCH_SWEEP_MEASURES_H
#define SPRITEBENCH_SWEEP_MEASURES_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/model/results.h"

namespace sweep {

// Where the outputs put a measure: the frame rate is the sweep's main
// figure; frame times come through the probe; resource usage from wait4;
// counted work per frame from callgrind (--counted).
enum class MeasureGroup { frame_rate, frame_times, usage, counted };

// How a cell summarises a measure over its measured runs that completed.
enum class CellSummaryKind {
    median_of_runs, // the median of the runs' values
    pooled_frames,  // over the runs' frame times pooled (FrameTimeSummary)
};

struct Measure {
    const char *name; // its key in runs.csv and summary.json: "user_s"
    const char *unit; // "fps", "ms", "s", "KiB", or "" for a count
    bool larger_is_better;
    MeasureGroup group;
    CellSummaryKind summary;
    const char *column; // its column's text in the tables: "User CPU s"
    int csv_decimals;   // as runs.csv writes a run's value
    int table_decimals; // as the Markdown tables write a cell's
    // The run's value; nothing when the run has none (no frame times, or
    // no benchmark was reaped).
    std::optional<double> (*of_run)(const RunRecord &run);
    // The cell's value from its pooled frame times, and back (pooled_frames
    // only).
    double (*of_frames)(const FrameTimeSummary &times);
    void (*into_frames)(FrameTimeSummary *times, double value);
    // The first summary version that always wrote it: a reader of an
    // earlier one takes it as missing.
    int since_version = 1;
};

const std::vector<Measure> &measures();
const Measure *find_measure(const std::string &name);
std::vector<const Measure *> measures_in(MeasureGroup group);
// Those of the group that some cell has: a table's columns, so that a
// machine without a counter shows no column of it.
std::vector<const Measure *> measures_had(MeasureGroup group, const std::vector<CellOutcome> &cells);

// The cell's summary of a measure; nothing when no run has it.
std::optional<double> cell_value(const Measure &measure, const CellOutcome &outcome);

// A value as the table writes it: decimals places, whole counts without.
std::string measure_text(double value, int decimals);

} // namespace sweep

#endif
