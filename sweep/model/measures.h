// What a sweep measures in each run, as one table. A row names a measure,
// its unit, which way is better, whether it is timed or counted and judged,
// how a cell summarises it, its decimals and texts; runs.csv, summary.json,
// summary.md, report.html, compare, history and the completion take their
// measures from it. Adding a measure is a row here and the code that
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

// A row of the table; measures.cpp writes each through MeasureRow, field by
// field under its name, and a field it leaves out keeps the default here.
struct Measure {
    const char *name = ""; // its key in runs.csv and summary.json: "user_s"
    const char *unit = ""; // fps, ms, s, KiB, or empty for a count
    bool larger_is_better = false;
    MeasureGroup group = MeasureGroup::usage;
    CellSummaryKind summary = CellSummaryKind::median_of_runs;
    const char *column = ""; // its column's text in the tables: "User CPU s"
    int csv_decimals = 0;    // as runs.csv writes a run's value
    int table_decimals = 0;  // as the Markdown tables write a cell's
    // The run's value; nothing when the run has none (no frame times, or
    // no benchmark was reaped).
    std::optional<double> (*of_run)(const RunRecord &run) = nullptr;
    // The cell's value from its pooled frame times, and back (pooled_frames
    // only).
    double (*of_frames)(const FrameTimeSummary &times) = nullptr;
    void (*into_frames)(FrameTimeSummary *times, double value) = nullptr;
    // The first summary version that always wrote it: a reader of an
    // earlier one takes it as missing.
    int since_version = 1;
    // Counted measures: the field of a run's counts per frame that holds it
    // (of_run is then null).
    double CountedMeasures::*counted_field = nullptr;
    // Whether compare gives its cells verdicts: every timed measure, by the
    // default noise bands; a counted one only where A/A counts set its band.
    bool judged = true;
    // A counted measure's noise band, in percent from a ratio of 1: the
    // distance within which two counts are the same work.
    double noise_percent = 0.0;
    // Whether a counted cell's spread between its runs is taken over it
    // (the misses are small counts that a page or a line moves far more).
    bool in_spread = false;
    // What a cell of its kind leads with (one timed row and one counted), and
    // the words for it in a sentence or a header.
    bool lead = false;
    const char *words = nullptr;
    // A counted measure that summaries of any version may lack (written
    // before it was counted): read as 0.
    bool optional = false;

    bool counted() const { return group == MeasureGroup::counted; }
};

const std::vector<Measure> &measures();
const Measure *find_measure(const std::string &name);
// What the cells of a timed sweep lead with (the frame rate) and those of a
// counted one (the estimated cycles a frame).
const Measure &lead_measure(bool counted);
const Measure &frame_rate_measure();
// The counted row of a field of the counts per frame:
// counted_measure(&CountedMeasures::estimated_cycles) is the estimated cycles'.
const Measure &counted_measure(double CountedMeasures::*field);
// The noise band of a counted measure, 0 when it has none or is timed.
double counted_noise_band(const std::string &name);
// The measures' names, joined by ", ": every one, or those of a kind.
std::string measure_names();
std::string measure_names(bool counted);

// A run's value of the measure; nothing when it has none.
std::optional<double> run_value(const Measure &measure, const RunRecord &run);
// The values of a cell's measured runs that completed, in the order they
// ran: those of the runs that have one.
const std::vector<double> &runs_of(const CellOutcome &outcome, const Measure &measure);
// Its frame rates: a value for each measured run that completed.
const std::vector<double> &frame_rates(const CellOutcome &outcome);

// The counted rows as a counted cell summarises them.
std::vector<CountedField> counted_fields();
// The counted lead measure of each run of a counted cell, in the order they
// ran.
std::vector<double> counted_lead_runs(const CountedCell &cell);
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
