// --until PCT: a sweep keeps adding rounds, up to --max-time, until each of
// its own comparisons (every value of a paired axis against the first, as
// compare --by gives them) is decided or has an interval narrower than PCT.
//
// Looking after every round and stopping once decided would make a false
// verdict far likelier than 5 % (each look is another chance for the
// interval to stray). So the rounds are looked at on a schedule, after the
// planned ones and then each time the rounds have grown by half, and the
// 5 % of false verdicts is spent over the looks: look j takes intervals at
// 1 - 0.2 / ((j + 3) (j + 4)), whose shares sum to 0.05 however many looks
// come (alpha spending with a Bonferroni bound, valid at any stopping
// time); the first look spends 1 %, so that the few planned rounds, whose
// wide intervals stray most, cannot use up the rest. The
// summary records the last look, and compare takes its intervals at that
// look's confidence.
#ifndef SPRITEBENCH_SWEEP_UNTIL_H
#define SPRITEBENCH_SWEEP_UNTIL_H

#include <functional>
#include <string>
#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/judging/labelled_summary.h"

namespace sweep {

struct UntilStatus {
    int compared = 0;              // cells with an interval
    std::vector<std::string> open; // "AXIS VALUE: CONFIGURATION: 3.1 % wide", one per undecided cell
    bool done() const { return compared > 0 && open.empty(); }
};

// The confidence of look j, from 1: 1 - 0.2 / ((j + 3) (j + 4)).
double look_confidence(int look);

// The round of the next look after one at this many rounds: half as many
// again, rounded up, and at least one more.
int next_look_round(int rounds);

// The interval's width in percent of the estimate: (high - low) / estimate.
double interval_width_percent(const ComparedCell &cell);

// Whether a compared cell needs no more rounds: decided, or narrower than
// percent.
bool settled(const ComparedCell &cell, double percent);

/*
 * The status after the rounds so far, from the model of the summary the
 * sweep wrote, judged as compare --by would judge it
 * (sweep/judging/judging.h). Paired axes with one value compare nothing; a
 * cell that failed or has no interval counts as open.
 */
UntilStatus until_status(const LabelledSummary &file, double percent);

struct UntilEnd {
    bool done = false; // every compared cell settled
    std::string line;  // how it ended
};

/*
 * After the planned rounds: at each look, look_at writes the summary with
 * the look's facts and gives its model, and the sweep stops when
 * until_status of that model is done; while another round's likely time (the longest so far) fits before
 * max_seconds since the sweep began and run_round says it ran (false:
 * interrupted), runs one more. Running out of time or being interrupted
 * is a last look. Returns how it ended: done after how many rounds, or
 * out of time with the cells still open.
 */
UntilEnd measure_until(double percent, double max_seconds, double seconds_so_far, int rounds_so_far,
                       const std::function<LabelledSummary(const UntilFacts &)> &look_at,
                       const std::function<bool()> &run_round);

} // namespace sweep

#endif
