// Seeded interleaving of the runs of all cells.
#include "sweep/plan/schedule.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

namespace sweep {

namespace {

// Uniform in [0, bound) without modulo bias.
std::uint64_t below(std::mt19937_64 &generator, std::uint64_t bound)
{
    // The limit is a multiple of bound, so every remainder is equally likely among the values
    // below it. If the largest value were 15 and bound 6, the limit would be 12 and draws of 12 to
    // 15 would be repeated. A bound of zero would divide by zero; shuffle passes at least 2.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do {
        value = generator();
    } while (value >= limit);
    return value % bound;
}

void shuffle(std::vector<int> &values, std::mt19937_64 &generator)
{
    for (size_t i = values.size(); i > 1; --i) {
        size_t j = static_cast<size_t>(below(generator, i));
        std::swap(values[i - 1], values[j]);
    }
}

} // namespace

std::vector<ScheduledRun> make_schedule(int cells, int warmups, int runs, bool sequential, std::uint64_t seed)
{
    // Each cell becomes a group of its own; a negative count gives an empty schedule.
    std::vector<int> groups(static_cast<size_t>(std::max(cells, 0)));
    std::iota(groups.begin(), groups.end(), 0);
    return make_schedule(groups, warmups, runs, sequential, seed);
}

std::vector<ScheduledRun> make_schedule(const std::vector<int> &groups, int warmups, int runs, bool sequential,
                                        std::uint64_t seed)
{
    int cells = static_cast<int>(groups.size());
    std::vector<ScheduledRun> schedule;
    if (sequential) {
        for (int cell = 0; cell < cells; ++cell) {
            for (int i = 0; i < warmups; ++i)
                schedule.push_back({cell, true, i});
            for (int i = 0; i < runs; ++i)
                schedule.push_back({cell, false, i});
        }
        return schedule;
    }

    // Group numbers may have gaps: groups {5, 2, 5} become the dense lists {1} and {0, 2}, which
    // order can index.
    std::map<int, std::vector<int>> members;
    for (int cell = 0; cell < cells; ++cell)
        members[groups[static_cast<size_t>(cell)]].push_back(cell);
    std::vector<std::vector<int>> group_cells;
    for (auto &entry : members)
        group_cells.push_back(entry.second);

    std::mt19937_64 generator(seed);
    std::vector<int> order(group_cells.size());
    for (int round = 0; round < warmups + runs; ++round) {
        // The groups' order restarts from the identity each round, whereas the cells within a
        // group are shuffled in place, from the order the last round left.
        std::iota(order.begin(), order.end(), 0);
        shuffle(order, generator);
        bool warmup = round < warmups;
        for (int group : order) {
            std::vector<int> &cells_of_group = group_cells[static_cast<size_t>(group)];
            shuffle(cells_of_group, generator);
            for (int cell : cells_of_group)
                schedule.push_back({cell, warmup, warmup ? round : round - warmups});
        }
    }
    return schedule;
}

double estimated_run_cost(const Cell &cell)
{
    // Rounds up to whole bytes, at least one: depth 15 gives 2, depth 0 gives 1.
    double bytes_per_pixel = std::max(1, (cell.depth + 7) / 8);
    double pixels = static_cast<double>(cell.width) * static_cast<double>(cell.height) / 32.0 +
                    1024.0 * static_cast<double>(std::max(cell.sprites, 0));
    return 1024.0 * 1000.0 + pixels * bytes_per_pixel;
}

std::vector<ScheduledRun> longest_first(const std::vector<ScheduledRun> &schedule,
                                        const std::vector<double> &cost_of_cell)
{
    std::vector<ScheduledRun> ordered = schedule;
    // Stability keeps a cell's warm-ups ahead of its measured runs, since they compare equal;
    // cost_of_cell needs an entry for every scheduled cell number.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const ScheduledRun &a, const ScheduledRun &b) {
        return cost_of_cell[static_cast<size_t>(a.cell)] > cost_of_cell[static_cast<size_t>(b.cell)];
    });
    return ordered;
}

} // namespace sweep
