// The report page's counted section: per cell the counted measures with
// the spread between runs, the top functions by their own estimated cycles,
// and a bar of each cell's frame split by library.
#ifndef SPRITEBENCH_SWEEP_HTML_PROFILE_H
#define SPRITEBENCH_SWEEP_HTML_PROFILE_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/model/results.h"

namespace sweep {

// "" when no cell was counted.
std::string counted_section(const std::vector<CellOutcome> &cells, const std::optional<CountedFacts> &counted);

// The native profiles of the cells that were not counted (a counted
// cell's is in its card of the counted section); "" when none has one.
std::string native_section(const std::vector<CellOutcome> &cells);

} // namespace sweep

#endif
