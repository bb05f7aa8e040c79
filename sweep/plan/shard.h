// Slicing a plan for several machines or processes: --shard K/N.
#ifndef SPRITEBENCH_SWEEP_SHARD_H
#define SPRITEBENCH_SWEEP_SHARD_H

#include <vector>

#include "sweep/cli/options.h"
#include "sweep/plan/matrix.h"

namespace sweep {

/*
 * The cells of the K-th of N slices, in their plan order. The split is by
 * configuration: cells that differ only in paired axes (benchmark, image,
 * runtime: a pairing group, compared round by round) stay in one shard. The
 * configurations are sorted by key and dealt out in turn, so the split
 * depends only on the plan, never on the order of the command line, and
 * the slices differ in size by at most one configuration.
 */
std::vector<Cell> cells_of_shard(const std::vector<Cell> &cells, const Shard &shard);

} // namespace sweep

#endif
