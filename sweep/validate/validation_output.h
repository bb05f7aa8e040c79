// A validation's outputs: the Markdown tables, the terminal's verdicts and
// the JSON record of every verdict and comparison.
#ifndef SPRITEBENCH_SWEEP_VALIDATION_OUTPUT_H
#define SPRITEBENCH_SWEEP_VALIDATION_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include "sweep/validate/validation.h"

namespace sweep {

// One row per configuration, frame and runtime after the reference.
std::string validation_table(const ValidationResults &results);

// One row per configuration and runtime after the reference: its verdict.
std::string verdict_table(const ValidationResults &results);

// The verdicts as the terminal shows them, a line each.
std::string verdict_lines(const ValidationResults &results);

// The clock the programs ran on, as the outputs state it; "" with none.
std::string program_clock(const ValidationResults &results);

// validation.md: what was compared, the verdicts and the table.
std::string validation_document(const ValidationResults &results);

nlohmann::json validation_json(const ValidationResults &results);

} // namespace sweep

#endif
