// spritebench-sweep history: add sweeps to the store, show and export its
// series, write its page, and gate on the newest entry.
#ifndef SPRITEBENCH_SWEEP_HISTORY_H
#define SPRITEBENCH_SWEEP_HISTORY_H

#include <iosfwd>

#include "sweep/cli/options.h"

namespace sweep {

// Returns the exit status: 0, or for check (and add --check) 1 when the
// newest entry is slower and 2 when there is too little to judge. Throws
// Error for bad input, a store that cannot be read or an output that
// cannot be written.
int run_history(const HistoryOptions &options, std::ostream &out);

} // namespace sweep

#endif
