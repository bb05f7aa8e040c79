// The compare subcommand: separate sweeps cell by cell, the first as
// baseline, or within one sweep the values of an axis paired by round;
// for each cell the ratio, its interval, p and a verdict, and a gate for CI.
#ifndef SPRITEBENCH_SWEEP_COMPARE_H
#define SPRITEBENCH_SWEEP_COMPARE_H

#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/compare/counted_compare.h"
#include "sweep/summary/reader.h"
#include "sweep/compare/verdict.h"

namespace sweep {

enum class CellState { compared, failed, incomplete, missing };

const char *state_name(CellState state);

struct ComparedCell {
    std::string configuration;
    std::string baseline; // labels: of the files, or the axis values
    std::string candidate;
    CellState state = CellState::compared;
    std::string side; // "baseline" or "candidate": which one failed, is incomplete or missing
    std::string reason;
    // Compared on what both sides completed despite failed runs: what was
    // left out, one line; "" otherwise.
    std::string left_out;
    // The runs of a side fell in two clusters: which side and how, or "".
    std::string clusters;
    bool has_ratio = false; // both sides have runs and the baseline's median is above 0
    double ratio = 0.0;     // of the medians, candidate / baseline
    double estimate = 0.0;  // Hodges-Lehmann, as a ratio
    RatioInterval interval;
    double confidence = 0.0;
    double p_value = 1.0;
    Verdict verdict = Verdict::inconclusive;
    int baseline_stalls = 0; // runs at 0 fps
    int candidate_stalls = 0;
    bool slower_by_stalls = false; // the candidate ran at 0 fps in significantly more runs
    double baseline_median = 0.0;
    double candidate_median = 0.0;
    int baseline_runs = 0;
    int candidate_runs = 0;
    int pairs = 0; // paired: the rounds both sides ran
    // Counted: the functions whose own cost changed most, dearest change first.
    std::vector<FunctionChange> function_changes;
    // Wall clock: each side's log rates by round, for the overall line.
    std::map<int, double> baseline_logs, candidate_logs;
};

/*
 * One line per candidate over its compared cells, as Google Benchmark's
 * compare tool and hyperfine give one: a geometric mean over the cells.
 *
 * Timed on the wall clock, the cells of one sweep share its rounds: a
 * moment of the machine moves every cell run in it, and a whole sweep may
 * run slow. So the line is taken over rounds, not cells: per round the mean
 * over the cells of their log ratios (paired) or of each side's log rates
 * (unpaired), over the rounds every cell ran, and the Hodges-Lehmann
 * estimate and exact interval of those means, as a cell's are of its runs.
 * Between separate sweeps that interval is widened once by drift_percent,
 * the shift of a whole sweep that no number of cells averages away.
 *
 * Counts (cells without rounds) are exact and share nothing: their
 * intervals are taken as independent on the log scale, each end lying from
 * the mean of the estimates by the root of the sum of the cells' squared
 * distances to it, over the count.
 *
 * Cells without an interval at their confidence, or with runs at 0 fps,
 * are left out.
 */
struct OverallLine {
    std::string baseline, candidate;
    int cells = 0; // with an interval, and so in the mean
    int of = 0;    // compared cells of the candidate
    double estimate = 1.0;
    RatioInterval interval;
    Verdict verdict = Verdict::inconclusive;
    int rounds = 0;             // wall clock: the rounds the means were taken over (a side's fewer)
    double drift_percent = 0.0; // the widening for the drift between sweeps
};

// paired: the cells' runs pair by round; drift_percent: widening of the
// wall-clock interval (separate sweeps only).
std::vector<OverallLine> overall_lines(const std::vector<ComparedCell> &cells, double noise_percent,
                                       bool paired = false, double drift_percent = 0.0, double confidence = 0.95);

struct Comparison {
    std::string measure = "fps"; // what was compared, a row of the table of measures
    bool inverted = false;       // less of it is better: ratios are baseline / candidate
    bool paired = false;
    bool within_one_sweep = false; // by an axis; paired or not by its row
    std::string by;                // the axis, when within one summary
    double noise_percent = 0.0;
    bool noise_default = true;
    // False for a counted measure without a measured noise band and no
    // --noise: its cells are shown but not judged.
    bool judged = true;
    double drift_percent = 0.0; // separate only
    bool drift_given = false;   // --drift: it widens the overall line too
    // Of every interval: 95 %, or where --until looked at the rounds as they
    // came, the confidence its last look spent (sweep/until.h), and the
    // sentence that says so.
    double confidence = 0.95;
    std::string sequential;
    std::vector<std::pair<std::string, std::string>> files; // label, path
    std::vector<std::string> descriptions;                  // one line per file
    std::vector<std::string> warnings;
    std::vector<ComparedCell> cells;
    bool counted = false; // counted summaries: a counted measure, ratios of counts
    int function_count = 5;
    std::vector<OverallLine> overall; // one per candidate, in the order they first appear
};

struct LabelledSummary {
    std::string label;
    SummaryFile summary;
};

// "LABEL=FILE" or "FILE" (labelled by its path); the file is read.
LabelledSummary read_labelled(const std::string &text);

/*
 * The summary with each cell's runs taken from the measure's per-run
 * values instead of its frame rates: their reciprocals where less is
 * better, so that every ratio, interval and verdict reads as for frame
 * rates (below 1 worse). Throws Error naming the measures when there is no
 * such one, and naming the file and cell when a cell with runs holds none
 * of its values (frame times need --frame-times, and a summary of this
 * version).
 */
LabelledSummary on_measure(LabelledSummary file, const std::string &measure);

/*
 * Separate summaries: cells matched by configuration, every later file
 * against the first. Rows in the baseline's order, then those only later
 * files have.
 */
Comparison compare_separate(const std::vector<LabelledSummary> &files, const CompareOptions &options);

/*
 * One summary, options.by naming the axis: each value against the
 * baseline value, cell by cell on the rest of the configuration; paired by
 * round where the table of axes says its values run back to back, unpaired
 * otherwise. Throws Error when the axis has one value or no such baseline.
 */
Comparison compare_within(const LabelledSummary &file, const CompareOptions &options);

/*
 * What fails the gate, one line each: a candidate's cell that failed, is
 * incomplete or missing, and every cell whose interval lies wholly beyond
 * percent slower; with fail_if_inconclusive also every compared cell that
 * is inconclusive or has no interval.
 */
std::vector<std::string> gate_failures(const Comparison &comparison, double percent,
                                       bool fail_if_inconclusive = false);

// Whether any cell has a ratio on both sides.
bool anything_compared(const Comparison &comparison);

// compare's outputs as one list: the option naming each file and the text
// it holds, from the comparison itself.
struct CompareOutput {
    const char *option;
    std::string CompareOptions::*path;
    std::string (*text)(const Comparison &comparison);
};
const std::vector<CompareOutput> &compare_outputs();

/*
 * Prints the table and writes the outputs of compare_outputs(); returns 2 when
 * nothing could be compared, 1 when the gate fails, 0 otherwise; throws
 * Error when a file cannot be read or written.
 */
int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
