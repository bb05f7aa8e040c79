// The sweep's summary.json: the typed model of a sweep (SweepSummary) as
// JSON, written by the sweep after the schema (summary/schema.h);
// summary/reader.h reads it back.
#ifndef SPRITEBENCH_SWEEP_JSON_SUMMARY_H
#define SPRITEBENCH_SWEEP_JSON_SUMMARY_H

#include <map>
#include <string>

#include "sweep/model/results.h"

namespace sweep {

std::string summary_text(const SweepSummary &summary);

} // namespace sweep

#endif
