// A comparison as the printed table, as Markdown and as JSON (the form the
// HTML page and scripts read).
#ifndef SPRITEBENCH_SWEEP_COMPARISON_OUTPUT_H
#define SPRITEBENCH_SWEEP_COMPARISON_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include "sweep/compare/compare.h"

namespace sweep {

// The header (mode, noise, drift, files), one row per cell and a legend.
std::string comparison_table(const Comparison &comparison);
std::string comparison_markdown(const Comparison &comparison);

/*
 * Top: noise_pct, drift_pct, mode ("paired" or "separate"), by (or null),
 * files [{label, path}], warnings; cells [{configuration, baseline,
 * candidate, ratio, ci_low, ci_high, p, verdict, state, reason,
 * baseline_median, candidate_median, runs [baseline, candidate], ...}],
 * numbers null where a side has no runs.
 */
nlohmann::json comparison_json(const Comparison &comparison);

} // namespace sweep

#endif
