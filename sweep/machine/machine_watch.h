// A sweep's look at the machine around its runs: the cores it pins the runs
// to (given, or the quietest), and the interrupts, load and frequency
// governors it records, with warnings where they make figures doubtful.
#ifndef SPRITEBENCH_SWEEP_MACHINE_WATCH_H
#define SPRITEBENCH_SWEEP_MACHINE_WATCH_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sweep/machine/cpus.h"
#include "sweep/model/context.h"

namespace sweep {

// How many cores --cpus auto picks, and how long it samples first.
constexpr int auto_cpu_count = 2;
constexpr double auto_sample_seconds = 1.0;

struct MachineWatch {
    std::string requested; // "", "auto" or the list as given
    std::vector<int> cpus; // the cores the runs may use
    bool pinned = false;
    std::vector<int> previous; // this process's cores before pinning
    PerCpu interrupts_before;
    std::vector<double> load_before;
    double started = 0.0; // seconds on the steady clock
};

// Checks a request before anything runs: a list must name cores this
// process may use. Throws Error.
void check_cpu_request(const std::string &requested);

/*
 * Reads the request ("" for no pinning, "auto", or a CPU list, which must
 * name cores this process may use), pins this process (and so every run it
 * starts) and takes the first samples. Throws Error for a bad list.
 */
MachineWatch start_machine_watch(const std::string &requested);

/*
 * Puts this process's cores back and returns the record for the summary's
 * context: cores, device interrupts per core during the sweep, load before
 * and after, governors. Warnings go into warnings.
 */
CpuFacts finish_machine_watch(const MachineWatch &watch, std::vector<std::string> *warnings);

/*
 * The warning that the load average before the sweep exceeded the cores
 * left to other work: of the `allowed` cores the sweep may use (its CPU
 * affinity), all but the `taken` ones its runs take. Where the affinity
 * leaves out some of the `online` cores the warning says so. None when
 * the load is unknown or within them.
 */
std::optional<std::string> load_warning(const std::vector<double> &load_before, std::size_t allowed,
                                        std::size_t taken, std::size_t online);

} // namespace sweep

#endif
