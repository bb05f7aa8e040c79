// The compare subcommand: sweeps side by side, cell by cell, baseline
// first, in the manner of x11perfcomp, with a significance mark per
// difference and a gate for CI.
#ifndef SPRITEBENCH_SWEEP_COMPARE_H
#define SPRITEBENCH_SWEEP_COMPARE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/outputs/json_summary.h"

namespace sweep {

enum class EntryState { value, missing, failed };

struct CompareEntry {
    EntryState state = EntryState::missing;
    double median = 0.0;
    int runs = 0;
    bool has_ratio = false; // false for the baseline itself, or when either side has no value or the baseline is 0
    double ratio = 0.0;     // median over the baseline's median
    bool tested = false;    // both sides have runs
    double p_value = 1.0;
};

struct CompareRow {
    std::string key;
    std::vector<CompareEntry> entries; // one per file, the baseline first
};

struct CompareTable {
    std::vector<CompareRow> rows;
    std::vector<bool> has_geometric_mean; // per file; false for the baseline
    std::vector<double> geometric_means;  // of the ratios above 0
};

// Rows in the baseline's order, then the cells that only later files have.
CompareTable compare_summaries(const std::vector<SummaryFile> &files);

/*
 * The comparison in the shared JSON form that its page is built from: each
 * later file against the baseline, cell by cell, with a verdict from the U
 * test at the given significance ("inconclusive" when it finds no
 * difference). Intervals and a noise band are null: this comparison
 * computes neither.
 */
nlohmann::json comparison_json(const std::vector<SummaryFile> &files, const CompareTable &table,
                               double significance, const std::vector<std::string> &warnings);

// "***" below 0.001, "**" below 0.01, "*" below 0.05, otherwise "".
std::string significance_mark(double p_value);

extern const int few_runs;

// Prints the table; 1 when gated and a significant slowdown exceeds the
// percentage, 0 otherwise; throws Error when a file cannot be read.
int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
