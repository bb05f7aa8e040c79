// A counted cell: its measures over its runs, how far the runs agree, and
// where its frames go.
#ifndef SPRITEBENCH_SWEEP_COUNTED_CELL_H
#define SPRITEBENCH_SWEEP_COUNTED_CELL_H

#include <string>
#include <vector>

#include "sweep/model/counted_run.h"

namespace sweep {

/*
 * One row of the counted measures: a name, the summary key, the field, and
 * its noise band: the distance from a ratio of 1 within which two counts are
 * the same work, in percent, set from A/A counts (the same binary through a
 * wrapper, renamed, moved, under another HOME, TMPDIR and PATH:
 * tools/calibration/counted_bands.sh); 0 where none has been measured, and
 * then the measure is shown but not judged.
 */
struct CountedMeasureRow {
    const char *name; // the key in summary.json and runs.csv, and compare --measure
    const char *label;
    double CountedMeasures::*field;
    double noise_percent;
};

// instructions, data_reads, data_writes, l1_misses, ll_misses,
// estimated_cycles: per frame, smaller is better.
const std::vector<CountedMeasureRow> &counted_measure_rows();
// The row of that name, or null.
const CountedMeasureRow *find_counted_measure(const std::string &name);
// The measure's noise band in percent, 0 when it has none (or is not counted).
double counted_noise_band(const std::string &name);

/*
 * What a counted sweep's cells lead with where a timed sweep's give their
 * frame rate: the estimated cycles a frame. The frame rate of a counted run
 * is its virtual clock's, the same in every cell, and measures nothing.
 */
const CountedMeasureRow &counted_lead_measure();
// "estimated cycles a frame": the lead measure in a sentence or a header.
std::string counted_lead_text();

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
    // (max - min) / median of the instructions or the estimated cycles,
    // whichever is larger; the misses are small counts that a single page
    // or cache line moves by far more, and are not judged.
    double spread_percent = 0.0;
    bool flagged = false;
    std::vector<FunctionCost> profile; // the top functions of the first run, dearest first
    std::vector<LibraryCost> libraries;
    std::vector<SdlCallCost> sdl_calls; // of the first run, dearest first
    std::string program;                // the file name of the benchmark's program, "" when not known
    std::vector<std::string> files;     // the callgrind files of its runs
};

// The lead measure of each run of a counted cell, in the order they ran.
std::vector<double> counted_lead_runs(const CountedCell &cell);

// From the counted runs of a cell, in the order they ran; profile_functions
// bounds the profile.
CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, int profile_functions);

} // namespace sweep

#endif
