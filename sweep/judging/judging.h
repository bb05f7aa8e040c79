// Judging cells: the settings a comparison of cells takes (the noise band,
// drift, confidence, measure, paired or not) and, within one sweep, each
// value of an axis against a baseline value cell by cell. compare builds on
// it with its options; --until and the history ask it with the defaults.
#ifndef SPRITEBENCH_SWEEP_JUDGING_JUDGING_H
#define SPRITEBENCH_SWEEP_JUDGING_JUDGING_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/summary/reader.h"

namespace sweep {

// What may replace a judgement's defaults (compare's options give them).
struct JudgingChoices {
    // A row of the table of measures; for counted summaries the frame rate
    // means their lead measure, the estimated cycles.
    std::string measure = frame_rate_measure().name;
    std::optional<double> noise_percent; // default: the mode's band
    std::optional<double> drift_percent; // default: the drift between sweeps, where it applies
    int functions = 5;                   // counted: the functions whose cost changed most, per cell
};

/*
 * The settings of a comparison, paired or not, of counted cells or timed
 * ones. Counts of the same work agree between sweeps as within one, so a
 * counted comparison has one noise band and no drift.
 */
Comparison judging_settings(const JudgingChoices &choices, bool paired, bool counted);

/*
 * The settings for judging a summary's cells by one of its axes: paired
 * where the table of axes says its values run back to back in each round;
 * otherwise unpaired, with the unpaired band and no drift between sweeps.
 * A summary whose rounds --until added takes its intervals at the
 * confidence its last look spent.
 */
Comparison judging_within(const SummaryFile &summary, const Axis &axis, const JudgingChoices &choices = {});

/*
 * Each value of the axis among the cells against baseline ("" for the
 * first value), cell by cell on the rest of the configuration, under
 * settings. Throws Error, naming label, when the cells hold one value of
 * the axis, and when none is baseline.
 */
std::vector<ComparedCell> judge_by_axis(const std::string &label, const std::vector<CellOutcome> &cells,
                                        const Axis &axis, const std::string &baseline, const Comparison &settings);

} // namespace sweep

#endif
