// Preparing the output directory of a sweep or a validation before its
// first run.
#ifndef SPRITEBENCH_SWEEP_OUTPUT_DIR_H
#define SPRITEBENCH_SWEEP_OUTPUT_DIR_H

#include <functional>
#include <string>
#include <vector>

#include "sweep/files.h"

namespace sweep {

/*
 * Creates the output directory, or takes an existing empty one. One that
 * holds anything is refused unless forced, and then only the entries is_own
 * names are removed from it: old results must not sit beside new ones, and
 * nothing else is ours to delete. An entry to remove that is or holds one
 * of the inputs is refused before anything is removed (check_outputs_apart).
 * kind ("sweep", "validation") names the earlier run in the refusal.
 */
void prepare_output_dir(const std::string &dir, bool force, const char *kind,
                        const std::function<bool(const std::string &)> &is_own,
                        const std::vector<NamedPath> &inputs);

} // namespace sweep

#endif
