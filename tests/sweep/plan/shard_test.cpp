// --shard K/N: every cell in exactly one shard, configurations that are
// compared round by round kept together, and the same split whatever the
// order of the command line.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "sweep/plan/matrix.h"
#include "sweep/plan/shard.h"

namespace {

// Splits one fixed matrix into shards and compares the cells by their keys. The matrix has 36
// cells: nine configurations of depth and sprite count, each with four cells for its two
// benchmarks and two runtimes. A configuration is the unit of the split, so shard sizes are
// multiples of four.
sweep::MatrixAxes axes()
{
    using sweep::AxisId;
    sweep::MatrixAxes axes;
    axes.of(AxisId::benchmark) = {"a", "b"};
    axes.of(AxisId::runtime) = {"system", "compat"};
    axes.of(AxisId::driver) = {"dummy"};
    axes.of(AxisId::size) = {"640x480"};
    axes.of(AxisId::depth) = {"8", "16", "32"};
    axes.of(AxisId::flags) = {"none"};
    axes.of(AxisId::sprites) = {"100", "1000", "10000"};
    return axes;
}

// A set, so two shards compare equal whatever the order of their cells.
std::set<std::string> keys_of(const std::vector<sweep::Cell> &cells)
{
    std::set<std::string> keys;
    for (const sweep::Cell &cell : cells)
        keys.insert(sweep::cell_key(cell));
    return keys;
}

TEST(Shard, EveryCellInExactlyOneShardWithItsPairs)
{
    std::vector<sweep::Cell> cells = sweep::build_cells(axes());
    // Nine configurations over four shards give sizes 12, 8, 8 and 8. Thirteen shards are more
    // than there are configurations, so some must be empty, which the size checks allow.
    for (int count : {1, 2, 4, 9, 13}) {
        // Keeps repeats, which a set would hide: with one cell lost and another given out twice it
        // would still hold 36 keys, and only the count of distinct keys would fall to 35.
        std::multiset<std::string> seen;
        std::size_t largest = 0, smallest = cells.size();
        for (int index = 1; index <= count; ++index) {
            std::vector<sweep::Cell> shard = sweep::cells_of_shard(cells, {index, count});
            largest = std::max(largest, shard.size());
            smallest = std::min(smallest, shard.size());
            std::set<std::string> configurations;
            for (const sweep::Cell &cell : shard) {
                seen.insert(sweep::cell_key(cell));
                configurations.insert(sweep::configuration_key(cell, sweep::paired_axes()));
            }
            // Each configuration's four cells (2 benchmarks x 2 runtimes) together.
            EXPECT_EQ(shard.size(), 4 * configurations.size()) << index << "/" << count;
        }
        EXPECT_EQ(seen.size(), cells.size()) << count;
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), cells.size()) << "no cell twice";
        EXPECT_LE(largest - smallest, 4u) << "sizes differ by one configuration at most";
    }
}

TEST(Shard, SplitDoesNotDependOnTheOrderOfTheAxes)
{
    // The same cells at other positions in the list, so a split by position would fail here.
    sweep::MatrixAxes reordered = axes();
    for (sweep::AxisId id : {sweep::AxisId::depth, sweep::AxisId::sprites, sweep::AxisId::runtime})
        std::reverse(reordered.of(id).begin(), reordered.of(id).end());
    for (int index = 1; index <= 4; ++index)
        EXPECT_EQ(keys_of(sweep::cells_of_shard(sweep::build_cells(axes()), {index, 4})),
                  keys_of(sweep::cells_of_shard(sweep::build_cells(reordered), {index, 4})))
            << index;
}

} // namespace
