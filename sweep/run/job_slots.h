// One pool of job slots for the counted sweeps started on the same cores,
// as make's job server shares a machine among nested makes: shards started
// together through GNU parallel take turns at the cores instead of each
// running a job per core.
#ifndef SPRITEBENCH_SWEEP_JOB_SLOTS_H
#define SPRITEBENCH_SWEEP_JOB_SLOTS_H

#include <functional>
#include <string>
#include <vector>

namespace sweep {

// A slot held: given back when it goes out of scope, or when its process
// ends however it ends (the lock is the kernel's).
class JobSlot {
public:
    JobSlot() = default;
    explicit JobSlot(int fd) : fd_(fd) {}
    JobSlot(JobSlot &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    JobSlot &operator=(JobSlot &&other) noexcept;
    JobSlot(const JobSlot &) = delete;
    JobSlot &operator=(const JobSlot &) = delete;
    ~JobSlot();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

/*
 * The pool's directory for sweeps of this user on these cores, under the
 * temporary directory: sweeps on other cores have pools of their own.
 */
std::string job_pool_for(const std::vector<int> &cpus);

/*
 * Takes one of the pool's first `slots` slots (a file in it, locked with
 * flock) for a run of that cost (estimated_run_cost), waiting while all
 * are taken or a run of a higher cost waits too, of this sweep or another:
 * the longest runs of shards started together go first, as they would in
 * one sweep. A slot not held when stop() comes true first. Throws Error
 * when the pool cannot be made.
 */
JobSlot take_job_slot(const std::string &pool, int slots, double cost, const std::function<bool()> &stop);

} // namespace sweep

#endif
