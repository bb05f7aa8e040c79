// Choosing and pinning cores, and recording the machine around a sweep.
#include "sweep/machine/machine_watch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "sweep/error.h"

namespace sweep {

namespace {

// A steady clock, so that setting the system's time during a sweep cannot distort the interrupt
// rates; only differences of it mean anything.
double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Device interrupts a core may take per second and still count as quiet.
const double quiet_interrupt_rate = 1.0;

// Samples both counters, sleeps and samples again, so the call blocks for auto_sample_seconds. The
// choice rests on what happened in that time, not since boot.
std::vector<int> auto_cpus(const std::vector<int> &allowed)
{
    PerCpu interrupts = read_device_interrupts();
    PerCpu busy = read_busy_ticks();
    std::this_thread::sleep_for(std::chrono::duration<double>(auto_sample_seconds));
    return quietest_cpus(allowed, difference(interrupts, read_device_interrupts()),
                         difference(busy, read_busy_ticks()), auto_cpu_count);
}

// The binary search needs allowed in ascending order, as allowed_cpus gives it.
std::vector<int> listed_cpus(const std::string &requested, const std::vector<int> &allowed)
{
    std::vector<int> cpus = parse_cpu_list(requested);
    for (int cpu : cpus) {
        if (!std::binary_search(allowed.begin(), allowed.end(), cpu))
            throw Error(fmt::format("--cpus {}: core {} is not one this sweep may run on ({})", requested, cpu,
                                    cpu_list_text(allowed)));
    }
    return cpus;
}

} // namespace

std::optional<std::string> load_warning(const std::vector<double> &load_before, std::size_t allowed,
                                        std::size_t taken, std::size_t online)
{
    // Signed, since the runs may take more cores than are allowed: an unsigned difference would
    // wrap and silence the warning. With 8 allowed and 2 taken, a load of 6.5 warns and one of 6.0
    // does not.
    long free_cores = static_cast<long>(allowed) - static_cast<long>(taken);
    if (load_before.empty() || load_before[0] <= static_cast<double>(free_cores))
        return std::nullopt;
    return fmt::format("the load average before the sweep ({:.2f}) exceeds the {} cores left free of its runs{}: "
                       "other work competed with them",
                       load_before[0], free_cores,
                       allowed < online ? fmt::format(" among the {} it may use", allowed) : "");
}

// The parsed list is dropped: the call is made for its errors, and start_machine_watch reads the
// request again.
void check_cpu_request(const std::string &requested)
{
    if (!requested.empty() && requested != "auto")
        listed_cpus(requested, allowed_cpus());
}

MachineWatch start_machine_watch(const std::string &requested)
{
    MachineWatch watch;
    watch.requested = requested;
    // Must be read before pinning, after which the affinity holds just the pinned cores;
    // finish_machine_watch restores from it.
    watch.previous = allowed_cpus();
    if (requested.empty()) {
        watch.cpus = watch.previous;
    } else {
        watch.cpus = requested == "auto" ? auto_cpus(watch.previous) : listed_cpus(requested, watch.previous);
        pin_to_cpus(watch.cpus);
        watch.pinned = true;
    }
    // Taken after the choice and the pinning, so the sampling second of "auto" does not count
    // towards the sweep's interrupts.
    watch.load_before = load_averages();
    watch.interrupts_before = read_device_interrupts();
    watch.started = steady_seconds();
    return watch;
}

// Warnings are appended, so warnings must point to a list; what it already holds stays.
CpuFacts finish_machine_watch(const MachineWatch &watch, std::vector<std::string> *warnings)
{
    PerCpu during = difference(watch.interrupts_before, read_device_interrupts());
    // At least a millisecond, so the rates below never divide by zero.
    double seconds = std::max(steady_seconds() - watch.started, 1e-3);
    if (watch.pinned)
        pin_to_cpus(watch.previous);

    CpuFacts facts;
    for (int cpu : watch.cpus) {
        auto found = during.find(cpu);
        unsigned long long count = found == during.end() ? 0 : found->second;
        facts.device_interrupts[std::to_string(cpu)] = count;
        // Cores that were not pinned are recorded without a warning. Over 60 seconds, 90
        // interrupts are 1.5 a second and warn; 60 are exactly 1.0 and do not.
        if (watch.pinned && static_cast<double>(count) / seconds > quiet_interrupt_rate)
            warnings->push_back(
                fmt::format("core {} took {} device interrupts during the sweep ({:.0f} a second); "
                            "runs on it are slowed by them",
                            cpu, count, static_cast<double>(count) / seconds));
    }
    // The runs take the pinned cores, or one at a time.
    std::size_t online = static_cast<std::size_t>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L));
    // An empty list means the affinity was unreadable; taking it as 0 cores would make nearly any
    // load look too high.
    std::size_t allowed = watch.previous.empty() ? online : watch.previous.size();
    if (std::optional<std::string> warning = load_warning(watch.load_before, allowed,
                                                          watch.pinned ? watch.cpus.size() : 1, online))
        warnings->push_back(*warning);

    // The governors cover all the cores allowed now, which after the pinning is undone are more
    // than the runs used, so the others are filtered out.
    for (const auto &[cpu, governor] : frequency_governors()) {
        if (std::find(watch.cpus.begin(), watch.cpus.end(), cpu) != watch.cpus.end())
            facts.governors[std::to_string(cpu)] = governor;
    }
    facts.requested = watch.requested;
    facts.pinned = watch.pinned;
    facts.used = cpu_list_text(watch.cpus);
    facts.load_before = watch.load_before;
    facts.load_after = load_averages();
    return facts;
}

} // namespace sweep
