// Facts about the machine that a sweep's figures depend on, for the
// summary's context block.
#ifndef SPRITEBENCH_SWEEP_CONTEXT_H
#define SPRITEBENCH_SWEEP_CONTEXT_H

#include <string>

#include <nlohmann/json.hpp>

namespace sweep {

// cpu_model, cores, kernel, machine, hostname and os.
nlohmann::json machine_context();

// "2024-05-01T10:00:00.123Z"
std::string utc_timestamp();

} // namespace sweep

#endif
