// spritebench-sweep merge: the output directories of a sharded sweep's
// shards joined into the output of one sweep.
#ifndef SPRITEBENCH_SWEEP_MERGE_H
#define SPRITEBENCH_SWEEP_MERGE_H

#include "sweep/cli/options.h"

namespace sweep {

// 0 when the joined sweep has every cell ok, 1 otherwise; Error (2) for
// shards that do not belong together.
int run_merge(const MergeOptions &options);

} // namespace sweep

#endif
