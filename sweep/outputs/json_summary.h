// The sweep's summary.json: context block, schema version and per-cell
// statistics with every measured run; written by the sweep, read by compare.
#ifndef SPRITEBENCH_SWEEP_JSON_SUMMARY_H
#define SPRITEBENCH_SWEEP_JSON_SUMMARY_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sweep/results/results.h"

extern const char *const summary_schema;
extern const int summary_schema_version;

nlohmann::json summary_json(const SweepResults &results, const std::vector<CellOutcome> &outcomes);

// False when the file cannot be written.
bool write_summary_json(const std::string &path, const nlohmann::json &summary);

struct SummaryCell {
    std::string key; // cell_key of its configuration
    std::string status;
    std::vector<double> runs;
    double median = 0.0;
};

struct SummaryFile {
    std::string path;
    nlohmann::json context;
    std::vector<SummaryCell> cells;
};

// False, with a one-line reason naming the file, when it cannot be read,
// is not JSON, or is not a summary of this schema.
bool read_summary(const std::string &path, SummaryFile *summary, std::string *error);

#endif
