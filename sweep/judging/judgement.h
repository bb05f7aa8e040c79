// A comparison as typed results: each cell's ratio, interval, p and
// verdict, the overall line of each candidate, and what was compared how.
// Every output of compare, and --until and the history, read it.
#ifndef SPRITEBENCH_SWEEP_JUDGING_JUDGEMENT_H
#define SPRITEBENCH_SWEEP_JUDGING_JUDGEMENT_H

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/judging/counted_judgement.h"
#include "sweep/judging/verdict.h"
#include "sweep/model/measures.h"

namespace sweep {

enum class CellState { compared, failed, incomplete, missing };

const char *state_name(CellState state);

struct Comparison;
// The row of the measure compared, and so its direction: where less of it
// is better the ratios are baseline / candidate, so that below 1 is worse.
const Measure &compared_row(const Comparison &comparison);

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
    // Counted: the SDL calls whose cost changed most, dearest change first.
    std::vector<SdlCallChange> sdl_call_changes;
    // The SDL calls' shares of each side's frame, counted and native.
    std::vector<SdlCallShares> sdl_calls;
    // Counted, across code paths with a fitted cost model: its ratio beside
    // the fixed formula's.
    std::optional<ModelledRatio> modelled;
    // Wall clock: each side's log rates by round, for the overall line.
    std::map<int, double> baseline_logs, candidate_logs;
};

// One line per candidate over its compared cells (sweep/compare/overall.h
// says how it is taken).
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

struct Comparison {
    // What was compared, a row of the table of measures (compared_row).
    std::string measure = frame_rate_measure().name;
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
    // Counted by an axis that crosses code paths, where the summary priced
    // its frames with a fitted model (--cost-model): that model, whose ratio
    // each cell shows beside the count's (the count's alone is judged).
    std::optional<CostModelFacts> cost_model;
    std::vector<OverallLine> overall; // one per candidate, in the order they first appear
};

// Whether any cell has a ratio on both sides.
bool anything_compared(const Comparison &comparison);

} // namespace sweep

#endif
