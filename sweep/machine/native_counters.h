// The machine's own counters of a timed run, through perf_event_open: set
// on the benchmark before it execs, enabled by its exec and inherited by
// its threads and children, read once it has been reaped.
#ifndef SPRITEBENCH_SWEEP_NATIVE_COUNTERS_H
#define SPRITEBENCH_SWEEP_NATIVE_COUNTERS_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sweep/model/run_result.h"

namespace sweep {

// One event: its name (a measure's key), and perf's type and config.
struct NativeEvent {
    const char *name;
    bool hardware; // needs a PMU; a virtual machine often has none
    std::uint32_t type;
    std::uint64_t config;
};

// cycles, instructions, cache_references, cache_misses, branch_misses (the
// PMU's), then task_clock, page_faults, context_switches (the kernel's,
// which every Linux has).
const std::vector<NativeEvent> &native_events();

/*
 * The counters of one process, opened on it while it waits to exec. An
 * event the kernel refuses (no PMU, perf_event_paranoid) is left out and
 * its reason kept: the run goes on without it.
 */
class NativeCounters {
public:
    NativeCounters() = default;
    explicit NativeCounters(pid_t pid, const std::vector<NativeEvent> &events = native_events());
    NativeCounters(NativeCounters &&other) noexcept;
    NativeCounters &operator=(NativeCounters &&other) noexcept;
    NativeCounters(const NativeCounters &) = delete;
    NativeCounters &operator=(const NativeCounters &) = delete;
    ~NativeCounters();

    // The counts so far, scaled where the kernel multiplexed an event.
    NativeCounts read() const;

private:
    void close_all();
    std::vector<std::pair<std::string, int>> fds_;
    std::string absent_;
};

} // namespace sweep

#endif
