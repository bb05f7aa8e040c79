// Reading a sweep's summary.json back for compare: its context, the
// benchmarks and images it lists and, per cell, the configuration and runs.
#ifndef SPRITEBENCH_SWEEP_SUMMARY_READER_H
#define SPRITEBENCH_SWEEP_SUMMARY_READER_H

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sweep/plan/matrix.h"
#include "sweep/run/benchmarks.h"

namespace sweep {

struct SummaryCell {
    Cell cell;       // its benchmark named only where the summary has several
    std::string key; // cell_key of its configuration
    std::string status;
    std::string failure; // the failed run's reason
    std::vector<double> runs;
    std::vector<int> rounds; // one per run, each once; empty in summaries of version 1
};

struct SummaryFile {
    std::string path;
    int version = 0;
    nlohmann::json context;
    std::vector<Benchmark> benchmarks; // empty in summaries of version 1
    std::vector<SummaryCell> cells;
};

/*
 * The largest summary read. A cell takes about 0.9 KB with nine runs and
 * 2.5 KB with a hundred (tools/summary_size.sh), so this holds some 27,000
 * cells of a hundred runs; the parsed document takes several times its text
 * in memory, so anything larger is refused rather than read.
 */
constexpr std::size_t largest_summary_bytes = 64u << 20;

/*
 * Throws Error, one line naming the file, when it cannot be read (missing,
 * not a regular file, larger than largest_summary_bytes), is not JSON,
 * nests deeper than a summary can, or is not a summary of a schema version
 * read here (1 to summary_schema_version); and, naming the key as well,
 * when a key read is missing or of another type, a whole number is out of
 * range or fractional, a word is not a known one, two cells have one
 * configuration, a cell repeats a round, or cells name benchmarks or
 * images the summary does not list.
 */
SummaryFile read_summary(const std::string &path);

} // namespace sweep

#endif
