// What compare warns of beside its table: sweeps that differ in more than
// their builds, noisy or too few runs, runs left out, and labels that
// cannot tell two summaries apart.
#ifndef SPRITEBENCH_SWEEP_COMPARE_WARNINGS_H
#define SPRITEBENCH_SWEEP_COMPARE_WARNINGS_H

#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/judging/labelled_summary.h"

namespace sweep {

// What two sweeps differ in that makes their figures differ besides the
// builds: the warnings name the files and both values.
void warn_about_differences(const std::vector<LabelledSummary> &files, Comparison *comparison);

// The compared cells' runs: what was left out, clusters, intervals too wide
// for the noise band, too few runs, runs at 0 fps; for counts, what a
// count across code paths answers.
void warn_about_runs(Comparison *comparison);

/*
 * Two different summaries under one label could not be told apart in the
 * table: refused. One summary given twice is compared with itself, every
 * ratio 1: warned of.
 */
void check_labels(const std::vector<LabelledSummary> &files, Comparison *comparison);

} // namespace sweep

#endif
