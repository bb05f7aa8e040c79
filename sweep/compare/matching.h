// Matching the cells of a comparison: separate summaries cell by cell, or
// within one summary the values of an axis, with the comparison's settings
// from compare's options.
#ifndef SPRITEBENCH_SWEEP_COMPARE_MATCHING_H
#define SPRITEBENCH_SWEEP_COMPARE_MATCHING_H

#include <vector>

#include "sweep/cli/options.h"
#include "sweep/judging/judgement.h"
#include "sweep/judging/labelled_summary.h"

namespace sweep {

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

} // namespace sweep

#endif
