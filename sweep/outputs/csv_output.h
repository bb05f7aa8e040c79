// The sweep's runs.csv: one row per run, warm-ups included, in the order
// they ran.
#ifndef SPRITEBENCH_SWEEP_CSV_OUTPUT_H
#define SPRITEBENCH_SWEEP_CSV_OUTPUT_H

#include <string>

#include "sweep/model/results.h"
#include "sweep/render/csv_field.h"

namespace sweep {

std::string runs_csv(const SweepResults &results);

// Writes runs_csv through the one writer; throws Error when it cannot.
void write_runs_csv(const std::string &path, const SweepResults &results);

/*
 * Adds the row of one run, results.runs[run], to the runs.csv at path that
 * write_runs_csv began: a run's bookkeeping costs the same however many ran
 * before it, and a sweep killed at any moment leaves whole rows. Where the
 * file has gone it is written whole again.
 */
void append_runs_csv_row(const std::string &path, const SweepResults &results, size_t run);

} // namespace sweep

#endif
