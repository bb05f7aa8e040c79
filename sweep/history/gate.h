// The history's gate: is the newest entry slower than the level of the
// segment before it, in some cell, by more than a given percentage?
#ifndef SPRITEBENCH_SWEEP_HISTORY_GATE_H
#define SPRITEBENCH_SWEEP_HISTORY_GATE_H

#include <string>
#include <vector>

#include "sweep/history/change_points.h"
#include "sweep/history/slow_sweeps.h"

namespace sweep {

// The raw wall-clock gate. One entry fails at once only beyond a slow sweep
// and this many spreads of one sweep about the level. A pair of entries
// fails when it is likelier after a step of gate_step_percent (or of PCT and
// the drift, if more) than without one by more than an unchanged build's
// pairs are, but for gate_false_alarm of them.
constexpr double gate_at_once_spreads = 2.33;
constexpr double gate_step_percent = 10.0;
constexpr double gate_false_alarm = 0.008;

// Exit statuses of history check.
constexpr int gate_passed = 0;
constexpr int gate_slower = 1;
constexpr int gate_too_little = 2;

struct GateSettings {
    double fail_if_slower_percent = 0.0;
    // Wall-clock: how far one sweep of a build may stray from its level,
    // at the least; the segment's own entries may show more.
    double drift_percent = default_drift_percent;
    // Ratios to a reference in the same sweep: compare's noise within one.
    double paired_drift_percent = default_paired_noise_percent;
    // Entries the segment before the newest must hold to be judged against.
    std::size_t counted_segment = 1;
    std::size_t wall_clock_segment = 3;
    // Wall-clock: a slowdown becomes the level unaccepted only after a level
    // of fewer entries than this, whose change point is as often the
    // machine's slow stretch as the program's step.
    std::size_t held_level_entries = 8;
    // Raw wall-clock series: how far a slow sweep of a working build may
    // fall (one sweep in 20 falls about 12 % on this machine), at the least;
    // the segment's own slowest sweep may show more.
    double slow_sweep_percent = default_slow_sweep_percent;
};

struct GateCell {
    std::string cell;
    std::string measure;
    bool larger_is_better = true;
    bool counted = false;
    double level = 0.0;  // of the segment before the newest entry
    double newest = 0.0; // the newest entry's value
    double change = 0.0; // newest / level - 1
    // The worsening (positive: slower) with its interval, as fractions.
    double worse = 0.0;
    double worse_low = 0.0;
    double worse_high = 0.0;
    std::size_t segment_begin = 0; // entries (ordered) of the segment
    std::size_t segment_end = 0;
    std::size_t newest_entry = 0;
    bool slower = false; // the whole interval beyond the threshold
    // Raw wall-clock: the newest entry lies beyond the threshold and is
    // likelier after a step than without, but not lower than a slow sweep
    // goes; the next entry confirms or clears it.
    bool suspect = false;
    // The entry before the newest was suspect: the newest confirmed it
    // (slower, with step_entry the suspect's) or cleared it.
    bool confirmed = false;
    bool cleared = false;
    std::size_t step_entry = 0;
    // Wall-clock: the segment judged against began with a slowdown beyond
    // the threshold (at entry level_step_entry, by level_step) that a user
    // accepted as the level (history accept), or that followed a level too
    // short to hold; the output names it at every entry it is.
    bool level_after_slowdown = false;
    bool level_step_accepted = false; // else the level before it was too short to hold
    std::size_t level_step_entry = 0;
    double level_step = 0.0;
    // Wall-clock: the latest segment began with a slowdown beyond the
    // threshold (at level_step_entry, by level_step) that nobody accepted.
    // It is not the level: the newest entry is judged against the segment
    // before it, and is slower while it lies nearer the step's level.
    bool unaccepted = false;
    // The segment judged against begins at an entry whose step a user
    // accepted (accepted_entry), inside the segment the change points give.
    bool accepted_level = false;
    std::size_t accepted_entry = 0;
};

struct GateResult {
    int status = gate_too_little;
    std::vector<GateCell> judged;
    // Nothing was judged only because every series of the newest entry is
    // shorter than the gate needs: a new store's first entries, or cells
    // new in this one.
    bool first_entries = false;
};

/*
 * Judges every series whose last point is the newest entry (the last of
 * entry_count ordered entries) against the segment before it. Counted: the
 * newest value against the segment's level, with both sides' run spreads.
 * Ratios to a reference: the newest ratio's interval, widened by the larger
 * of paired_drift_percent and the 95th percentile of how far the segment's
 * entries lie from its level. Raw wall-clock: failed at once beyond a slow
 * sweep; suspect where likelier after a step than without, and decided by
 * the likelihood ratio of the pair with the next entry, the slow sweeps
 * fitted over all the raw series given. An accepted entry inside the segment
 * starts the level anew there; a wall-clock slowdown beyond the threshold
 * that no acceptance covers is never the level judged against.
 */
GateResult check_newest(const std::vector<Series> &series, std::size_t entry_count,
                        const DetectionSettings &detection, const GateSettings &settings);

} // namespace sweep

#endif
