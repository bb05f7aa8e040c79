// A validation's outputs: the Markdown table and the JSON record of every
// comparison.
#ifndef SPRITEBENCH_SWEEP_VALIDATION_OUTPUT_H
#define SPRITEBENCH_SWEEP_VALIDATION_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include "sweep/validate/validation.h"

namespace sweep {

// One row per configuration, frame and runtime after the reference.
std::string validation_table(const ValidationResults &results);

// validation.md: what was compared, and the table.
std::string validation_document(const ValidationResults &results);

nlohmann::json validation_json(const ValidationResults &results);

} // namespace sweep

#endif
