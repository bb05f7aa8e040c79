// The sweep's runs.csv: one row per run, warm-ups included, in the order
// they ran.
#ifndef SPRITEBENCH_SWEEP_CSV_OUTPUT_H
#define SPRITEBENCH_SWEEP_CSV_OUTPUT_H

#include <string>

#include "sweep/results/results.h"

namespace sweep {

std::string runs_csv(const SweepResults &results);

// Writes runs_csv through the one writer; throws Error when it cannot.
void write_runs_csv(const std::string &path, const SweepResults &results);

// A CSV field, quoted when it holds a comma, quote or line break; bytes
// that are not UTF-8 and control characters are escaped as \xHH first.
std::string csv_field(const std::string &text);

} // namespace sweep

#endif
