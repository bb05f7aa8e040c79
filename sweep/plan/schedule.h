// The order of a sweep's runs: warm-ups first, then the measured runs, in
// rounds that hold each cell once, shuffled by a seeded generator.
#ifndef SPRITEBENCH_SWEEP_SCHEDULE_H
#define SPRITEBENCH_SWEEP_SCHEDULE_H

#include <cstdint>
#include <vector>

#include "sweep/model/axes.h"

namespace sweep {

struct ScheduledRun {
    int cell;
    bool warmup;
    int index; // 0-based among the cell's warm-ups or among its measured runs
};

/*
 * Rounds keep the cells' runs spread evenly over the sweep's time, so that a
 * slow minute of the machine falls on every cell alike; the shuffle within
 * each round keeps any cell from always following the same neighbour. The
 * generator is mt19937_64 with a Fisher-Yates shuffle of our own, so a seed
 * gives the same order with every standard library. Sequential: each cell's
 * warm-ups and runs together, cell after cell.
 */
std::vector<ScheduledRun> make_schedule(int cells, int warmups, int runs, bool sequential, std::uint64_t seed);

/*
 * The same with pairing: groups[cell] numbers each cell's group, and the
 * cells of a group run back to back within every round, in an order drawn
 * anew each round, so that the runs a comparison pairs share the machine's
 * moment. The groups' order in a round is shuffled as the cells' is above;
 * with every cell in a group of its own the two schedules are the same.
 */
std::vector<ScheduledRun> make_schedule(const std::vector<int> &groups, int warmups, int runs, bool sequential,
                                        std::uint64_t seed);

/*
 * What a counted run of the cell costs, in arbitrary units, before any has
 * run: its frames' work grows with the sprites drawn and the screen
 * cleared, times the bytes of a pixel at the cell's depth, beside a fixed
 * part for valgrind's start-up. Only the order of the costs matters.
 */
double estimated_run_cost(const Cell &cell);

/*
 * The schedule reordered longest run first, each cell's runs keeping their
 * order (warm-ups before measured runs): runs side by side then end
 * together, where in plan order the longest may start last. Counts do not
 * depend on the order runs go in, so counted sweeps take this one.
 */
std::vector<ScheduledRun> longest_first(const std::vector<ScheduledRun> &schedule,
                                        const std::vector<double> &cost_of_cell);

} // namespace sweep

#endif
