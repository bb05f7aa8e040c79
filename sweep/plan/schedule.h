// The order of a sweep's runs: warm-ups first, then the measured runs, in
// rounds that hold each cell once, shuffled by a seeded generator.
#ifndef SPRITEBENCH_SWEEP_SCHEDULE_H
#define SPRITEBENCH_SWEEP_SCHEDULE_H

#include <cstdint>
#include <vector>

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

} // namespace sweep

#endif
