// A comparison as the printed table, as Markdown and as JSON (the form the
// HTML page and scripts read).
#ifndef SPRITEBENCH_SWEEP_COMPARISON_OUTPUT_H
#define SPRITEBENCH_SWEEP_COMPARISON_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include "sweep/judging/judgement.h"

namespace sweep {

// p as every output writes it: four decimals, "<0.0001" below.
std::string p_text(double p);

// The header (mode, noise, drift, files), one row per cell, and the
// overall line of each candidate.
std::string comparison_table(const Comparison &comparison);
std::string comparison_markdown(const Comparison &comparison);

/*
 * Top: noise_pct, drift_pct, mode ("paired" or "separate"), by (or null),
 * files [{label, path}], warnings; overall [{baseline, candidate, cells,
 * compared, geometric_mean, ci_low, ci_high, verdict, rounds, drift_pct}]; cells
 * [{configuration, baseline, candidate, estimate (the point of the
 * interval), ci_low, ci_high, ratio (of the medians), p, verdict, state, reason,
 * baseline_median, candidate_median, runs [baseline, candidate], ...}],
 * numbers null where a side has no runs.
 */
nlohmann::json comparison_json(const Comparison &comparison);

} // namespace sweep

#endif
