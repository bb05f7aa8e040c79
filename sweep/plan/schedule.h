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

} // namespace sweep

#endif
