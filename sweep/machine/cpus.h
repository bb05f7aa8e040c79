// The cores a sweep runs on: CPU lists, the machine's device interrupts and
// busy time per core, the choice of the quietest cores, and pinning.
#ifndef SPRITEBENCH_SWEEP_CPUS_H
#define SPRITEBENCH_SWEEP_CPUS_H

#include <map>
#include <string>
#include <vector>

namespace sweep {

// "0-3,8" to {0, 1, 2, 3, 8}, sorted and without repeats; throws Error
// for anything else (an empty list, "3-1", a negative or huge number).
std::vector<int> parse_cpu_list(const std::string &text);
// The other way round, ranges joined: {0, 1, 2, 3, 8} to "0-3,8".
std::string cpu_list_text(const std::vector<int> &cpus);

using PerCpu = std::map<int, unsigned long long>;

/*
 * Interrupts from devices per core, from the text of /proc/interrupts: the
 * lines whose label is an interrupt number (a disk's, a network card's),
 * not the named ones (timer, rescheduling, function call), which every busy
 * core takes and which say nothing about a device competing for it.
 */
PerCpu device_interrupts(const std::string &proc_interrupts);
// Busy time per core (all but idle and iowait) from the text of /proc/stat.
PerCpu busy_ticks(const std::string &proc_stat);

// The same read from /proc; empty where it cannot be read.
PerCpu read_device_interrupts();
PerCpu read_busy_ticks();

// after - before per core in after; a core missing before counts from 0.
PerCpu difference(const PerCpu &before, const PerCpu &after);

/*
 * The count cores among allowed with the fewest device interrupts, and
 * among those the least busy, lowest number first; sorted. Cores missing
 * from the samples count as quiet.
 */
std::vector<int> quietest_cpus(const std::vector<int> &allowed, const PerCpu &interrupts, const PerCpu &busy,
                               int count);

// The cores this process may run on.
std::vector<int> allowed_cpus();
// Pins this process, and so every child it starts after, to the cores;
// throws Error when the system refuses (a core that is not there).
void pin_to_cpus(const std::vector<int> &cpus);

// The 1, 5 and 15 minute load averages; empty where unknown.
std::vector<double> load_averages();
// Each core's frequency governor where the system shows it.
std::map<int, std::string> frequency_governors();

} // namespace sweep

#endif
