// A counted cell: its measures over its runs (the counted rows of the table
// of measures), how far the runs agree, and where its frames go.
#ifndef SPRITEBENCH_SWEEP_COUNTED_CELL_H
#define SPRITEBENCH_SWEEP_COUNTED_CELL_H

#include <string>
#include <vector>

#include "sweep/run/counted.h"

namespace sweep {

/*
 * Runs of one cell that agree closely are the same work counted twice; a
 * spread beyond this between them (0.01 %) means the work itself changed
 * from run to run, and the cell is flagged.
 */
constexpr double counted_spread_flag_percent = 0.01;

struct CountedCell {
    int runs = 0;
    std::uint64_t frames = 0;
    CountedMeasures median;            // of each measure over the runs
    std::vector<CountedMeasures> each; // per run, in the order they ran
    // (max - min) / median of the measures the table takes the spread over
    // (the instructions and the estimated cycles), whichever is largest.
    double spread_percent = 0.0;
    bool flagged = false;
    std::vector<FunctionCost> profile; // the top functions of the first run, dearest first
    std::vector<LibraryCost> libraries;
    std::vector<SdlCallCost> sdl_calls; // of the first run, dearest first
    std::string program;                // the file name of the benchmark's program, "" when not known
    std::vector<std::string> files;     // the callgrind files of its runs
};

// The lead measure of each run of a counted cell (the table of measures'
// counted lead), in the order they ran.
std::vector<double> counted_lead_runs(const CountedCell &cell);

// From the counted runs of a cell, in the order they ran; profile_functions
// bounds the profile.
CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, int profile_functions);

} // namespace sweep

#endif
