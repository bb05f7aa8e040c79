// The sweep's runs.csv: one row per run, warm-ups included, in the order
// they ran.
#ifndef SPRITEBENCH_SWEEP_CSV_OUTPUT_H
#define SPRITEBENCH_SWEEP_CSV_OUTPUT_H

#include <string>

#include "sweep/results/results.h"

// Writes the whole file anew beside path and renames it into place, so a
// reader never sees half a file. False when it cannot be written.
bool write_runs_csv(const std::string &path, const SweepResults &results);

// A CSV field, quoted when it holds a comma, quote or line break.
std::string csv_field(const std::string &text);

#endif
