// spritebench-sweep merge: the output directories of a sharded sweep's
// shards (--shard K/N) joined into the output of one sweep.
#ifndef SPRITEBENCH_SWEEP_MERGE_H
#define SPRITEBENCH_SWEEP_MERGE_H

#include <iosfwd>

#include "sweep/cli/options.h"

namespace sweep {

/*
 * Reads every shard's summary, refuses shards of different plans or
 * benchmarks (one line naming what differs), shards given twice and cells
 * two shards both ran; writes the joined sweep with all its outputs, the
 * shards' runs.csv rows and callgrind and frame-time files joined too.
 * Returns 0 when every cell is ok and no shard is missing, 1 otherwise.
 */
int run_merge(const MergeOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
