// A counted cell: its measures over its runs (the counted rows of the table
// of measures), how far the runs agree, and where its frames go.
#ifndef SPRITEBENCH_SWEEP_COUNTED_CELL_H
#define SPRITEBENCH_SWEEP_COUNTED_CELL_H

#include <string>
#include <vector>

#include "sweep/model/counted_run.h"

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
    // The bits per pixel its screen asked for, the cell's depth: it picks
    // the code SDL runs (blitters, fills), and a cost model may weigh each
    // depth's code apart.
    int depth = 0;
};

// A counted measure as a cell summarises it, from its row of the table of
// measures (sweep/model/measures.h): its field, and whether the cell's
// spread is taken over it.
struct CountedField {
    double CountedMeasures::*field;
    bool in_spread;
};

// From the counted runs of a cell, in the order they ran; profile_functions
// bounds the profile.
CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, const std::vector<CountedField> &fields,
                              int profile_functions);

} // namespace sweep

#endif
