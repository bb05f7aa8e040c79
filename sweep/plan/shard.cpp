// The stable split of a plan's cells into shards.
#include "sweep/plan/shard.h"

#include <map>
#include <string>

namespace sweep {

std::vector<Cell> cells_of_shard(const std::vector<Cell> &cells, const Shard &shard)
{
    // Emplacing all keys first lets the map sort them, and only then are slices numbered: five
    // configurations over two shards get 0, 1, 0, 1, 0. shard.index counts from 1, hence the
    // subtraction below.
    const unsigned paired = paired_axes();
    std::map<std::string, int> slice_of;
    for (const Cell &cell : cells)
        slice_of.emplace(configuration_key(cell, paired), 0);
    int position = 0;
    for (auto &entry : slice_of)
        entry.second = position++ % shard.count;
    std::vector<Cell> kept;
    for (const Cell &cell : cells)
        if (slice_of[configuration_key(cell, paired)] == shard.index - 1)
            kept.push_back(cell);
    return kept;
}

} // namespace sweep
