// The sweep's summary.json: context block, schema version and per-cell
// statistics with every measured run; written by the sweep (compare reads it
// back through compare/summary_reader.h).
#ifndef SPRITEBENCH_SWEEP_JSON_SUMMARY_H
#define SPRITEBENCH_SWEEP_JSON_SUMMARY_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sweep/results/results.h"

namespace sweep {

extern const char *const summary_schema;
extern const int summary_schema_version;

nlohmann::json summary_json(const SweepResults &results, const std::vector<CellOutcome> &outcomes);

// Throws Error when the file cannot be written.
void write_summary_json(const std::string &path, const nlohmann::json &summary);

} // namespace sweep

#endif
