// One cell against another: the ratio of their runs, paired by round or
// not, its interval, p and verdict, and what failed, stalled or is missing.
#ifndef SPRITEBENCH_SWEEP_JUDGING_CELL_JUDGEMENT_H
#define SPRITEBENCH_SWEEP_JUDGING_CELL_JUDGEMENT_H

#include "sweep/judging/judgement.h"
#include "sweep/model/results.h"

namespace sweep {

// Below this many runs on a side an interval is wide; with too few for the
// exact distribution to reach 95 % (fewer than 6 pairs, 3 against 3) there
// is none at all.
constexpr int few_runs = 9;

/*
 * The baseline's cell against the candidate's under the comparison's
 * settings (paired, noise, drift, confidence, counted, judged, measure);
 * either may be null, for a cell that one side lacks. The labels and the
 * configuration are left to the caller.
 */
ComparedCell compare_cells(const CellOutcome *baseline, const CellOutcome *candidate,
                           const Comparison &comparison);

} // namespace sweep

#endif
