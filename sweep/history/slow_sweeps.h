// What a raw wall-clock entry does about its level: a normal spread, and now
// and then a slow sweep (the machine's, not the program's), fitted from a
// store; and how much likelier a pair of entries is after a step than without.
#ifndef SPRITEBENCH_SWEEP_HISTORY_SLOW_SWEEPS_H
#define SPRITEBENCH_SWEEP_HISTORY_SLOW_SWEEPS_H

#include <cstddef>
#include <vector>

#include "sweep/history/series.h"

namespace sweep {

// The README's model of this machine: one sweep in 20 about 12 % slow.
constexpr double default_slow_sweep_percent = 12.0;
constexpr double default_slow_sweep_rate = 0.05;
// The store's own slow sweeps are weighed against the defaults as if this
// many entries had shown the defaults: one cell's few entries cannot move
// them far, a store of many cells and entries shows its own.
constexpr double slow_sweep_prior_entries = 1000.0;

// How often a sweep is slow, and by how much (a log ratio, below 0).
struct SlowSweeps {
    double rate = default_slow_sweep_rate;
    double depth = 0.0;      // log(1 - default_slow_sweep_percent / 100) unless fitted
    std::size_t entries = 0; // the store's entries the fit saw
};

SlowSweeps default_slow_sweeps();

/*
 * Fitted over every raw wall-clock series of the store, pooled (a slow sweep
 * is the machine's, so all cells and series share its rate and depth): each
 * entry's log value about the median of its neighbours, in units of its
 * series' spread (the MAD, at least least_spread), is a mixture of the
 * spread and the slow sweeps, fitted by expectation-maximisation with the
 * defaults as slow_sweep_prior_entries entries more. Only entries before
 * the first of `ignored_from` take part, so that the entries being judged
 * do not teach the fit what they are.
 */
SlowSweeps fit_slow_sweeps(const std::vector<Series> &series, std::size_t ignored_from, double least_spread);

/*
 * A segment's entries as that mixture: the level (a log value) and the
 * normal spread, fitted by expectation-maximisation with the slow sweeps'
 * rate and depth given, the spread at least least_spread. What a new entry
 * does about it is the predictive form: each component a Student t of
 * entries - 1 degrees of freedom, scaled by spread * sqrt(1 + 1 / entries),
 * for the level and spread are themselves estimates.
 */
struct EntryModel {
    double level = 0.0;
    double spread = 0.0; // of the normal part, in logs
    double scale = 0.0;  // of the predictive components
    double degrees = 0.0;
    SlowSweeps slow;
};

EntryModel fit_entries(const std::vector<double> &logs, const SlowSweeps &slow, double least_spread);

// The predictive density of an entry's log value under the model, shifted by
// `step` (a log ratio).
double entry_density(const EntryModel &model, double log_value, double step);

// log(density after a step of `step` / density without) for one entry.
double step_log_ratio(const EntryModel &model, double log_value, double step);

/*
 * The k for which the sum of step_log_ratio over `entries` independent
 * entries of an unchanged build exceeds k with probability false_alarm:
 * the model's own tail, by numerical integration over a fine grid.
 */
double step_threshold(const EntryModel &model, double step, int entries, double false_alarm);

} // namespace sweep

#endif
