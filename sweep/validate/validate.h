// The validate subcommand: every configuration once on every runtime from
// one sprite placement, the screens compared pixel by pixel.
#ifndef SPRITEBENCH_SWEEP_VALIDATE_H
#define SPRITEBENCH_SWEEP_VALIDATE_H

#include <iosfwd>

#include "sweep/cli/options.h"

namespace sweep {

// Runs every configuration once on every runtime, captures the screen at
// the chosen frames and compares each runtime's captures with the first
// runtime's. 0 when all drew the same pixels, 1 when some differ or a
// capture is missing, 2 for bad input.
int run_validation(const ValidateOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
