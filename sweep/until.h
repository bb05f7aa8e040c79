// --until PCT: a sweep keeps adding rounds, up to --max-time, until each of
// its own comparisons (every value of a paired axis against the first, as
// compare --by gives them) is decided or has an interval narrower than PCT.
#ifndef SPRITEBENCH_SWEEP_UNTIL_H
#define SPRITEBENCH_SWEEP_UNTIL_H

#include <functional>
#include <string>
#include <vector>

#include "sweep/compare/compare.h"

namespace sweep {

struct UntilStatus {
    int compared = 0;              // cells with an interval
    std::vector<std::string> open; // "AXIS VALUE: CONFIGURATION: 3.1 % wide", one per undecided cell
    bool done() const { return compared > 0 && open.empty(); }
};

// The interval's width in percent of the estimate: (high - low) / estimate.
double interval_width_percent(const ComparedCell &cell);

// Whether a compared cell needs no more rounds: decided, or narrower than
// percent.
bool settled(const ComparedCell &cell, double percent);

/*
 * The status after the rounds so far, from the summary the sweep wrote at
 * summary_path (read back as compare reads it). Paired axes with one value
 * compare nothing; a cell that failed or has no interval counts as open.
 */
UntilStatus until_status(const std::string &summary_path, double percent);

struct UntilEnd {
    bool done = false; // every compared cell settled
    std::string line;  // how it ended
};

/*
 * After the planned rounds: writes the summary through write_summary, and
 * while until_status is not done, another round's likely time (the longest
 * so far) fits before max_seconds since the sweep began, and run_round
 * says it ran (false: interrupted), runs one more. Returns how it ended:
 * done after how many rounds, or out of time with the cells still open.
 */
UntilEnd measure_until(double percent, double max_seconds, double seconds_so_far, int rounds_so_far,
                       const std::string &summary_path, const std::function<void()> &write_summary,
                       const std::function<bool()> &run_round);

} // namespace sweep

#endif
