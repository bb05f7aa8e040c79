// Running independent tasks side by side, a bounded number at a time, with
// every decision and every result handled on the calling thread.
#ifndef SPRITEBENCH_SWEEP_PARALLEL_H
#define SPRITEBENCH_SWEEP_PARALLEL_H

#include <cstddef>
#include <functional>

namespace sweep {

struct ParallelTasks {
    std::size_t count = 0;
    // On the calling thread, just before task i would start: false skips it.
    std::function<bool(std::size_t)> wanted;
    // On a thread of its own (on the calling one when jobs is 1).
    std::function<void(std::size_t)> work;
    // On the calling thread, once task i's work is done, in the order the
    // tasks finish.
    std::function<void(std::size_t)> finished;
    // Checked before each start: true starts no more tasks; those running
    // are waited for.
    std::function<bool()> stop;
};

/*
 * Starts the tasks in their order, at most jobs at a time. Each runs on a
 * thread that lives as long as its task, so a child process it starts
 * (whose parent-death signal follows the thread that made it) lives no
 * longer than the task either.
 */
void run_in_parallel(int jobs, const ParallelTasks &tasks);

} // namespace sweep

#endif
