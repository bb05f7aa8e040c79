// --shard K/N: every cell in exactly one shard, configurations that are
// compared round by round kept together, and the same split whatever the
// order of the command line.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "sweep/plan/matrix.h"
#include "sweep/plan/shard.h"

namespace {

// The axes multiply to 36 cells: 3 depths x 3 sprite counts make 9 configurations, each with 2
// benchmarks x 2 runtimes.
sweep::MatrixAxes axes()
{
    sweep::MatrixAxes axes;
    axes.benchmarks = {"a", "b"};
    axes.runtimes = {"system", "compat"};
    axes.drivers = {"dummy"};
    axes.sizes = {{640, 480}};
    axes.depths = {8, 16, 32};
    axes.flag_sets = {0};
    axes.sprite_counts = {100, 1000, 10000};
    return axes;
}

// A set ignores the order of the cells, so two shards compare equal when they hold the same ones.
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
    // Nine configurations split evenly over 1 and 9 shards but not over 2 (20 and 16 cells) or 4
    // (12, 8, 8, 8); with 13, at least four shards are empty.
    for (int count : {1, 2, 4, 9, 13}) {
        std::multiset<std::string> seen;
        std::size_t largest = 0, smallest = cells.size();
        for (int index = 1; index <= count; ++index) {
            std::vector<sweep::Cell> shard = sweep::cells_of_shard(cells, {index, count});
            largest = std::max(largest, shard.size());
            smallest = std::min(smallest, shard.size());
            std::set<std::string> configurations;
            for (const sweep::Cell &cell : shard) {
                seen.insert(sweep::cell_key(cell));
                // Cells that differ only in benchmark or runtime share this key, so a
                // configuration split between shards would break the factor of 4 below.
                configurations.insert(sweep::configuration_key(cell, sweep::axis_benchmark | sweep::axis_runtime));
            }
            // Each configuration's four cells (2 benchmarks x 2 runtimes) together.
            EXPECT_EQ(shard.size(), 4 * configurations.size()) << index << "/" << count;
        }
        // The multiset keeps repeats, so one cell lost and another doubled would still total 36;
        // only the count of distinct keys below shows that.
        EXPECT_EQ(seen.size(), cells.size()) << count;
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), cells.size()) << "no cell twice";
        EXPECT_LE(largest - smallest, 4u) << "sizes differ by one configuration at most";
    }
}

TEST(Shard, SplitDoesNotDependOnTheOrderOfTheAxes)
{
    // Reversing depths and sprite counts reorders the configurations, and reversing runtimes
    // reorders the cells inside each one.
    sweep::MatrixAxes reordered = axes();
    std::reverse(reordered.depths.begin(), reordered.depths.end());
    std::reverse(reordered.sprite_counts.begin(), reordered.sprite_counts.end());
    std::reverse(reordered.runtimes.begin(), reordered.runtimes.end());
    // Shard indices start at 1, and each of the four shards must match its counterpart, not just
    // their union.
    for (int index = 1; index <= 4; ++index)
        EXPECT_EQ(keys_of(sweep::cells_of_shard(sweep::build_cells(axes()), {index, 4})),
                  keys_of(sweep::cells_of_shard(sweep::build_cells(reordered), {index, 4})))
            << index;
}

} // namespace
