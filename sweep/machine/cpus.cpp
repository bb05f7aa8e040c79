// CPU lists, per-core samples from /proc, the quietest cores and pinning.
#include "sweep/machine/cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// Larger than any machine's core count, small enough for a cpu_set_t.
const int cpu_limit = CPU_SETSIZE;

// Reads one core number out of a CPU list; list is the whole request and serves the error messages
// alone.
int cpu_number(const std::string &text, const std::string &list)
{
    // Five digits at most keep std::stoi from overflowing, so this test has to come before it. The
    // digits test also turns away a second dash: in "0-3-5" the end of the range arrives here as
    // "3-5".
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        throw Error("CPU list \"" + list + "\" is not numbers and ranges such as 0-3,8");
    int number = std::stoi(text);
    // Cores count from 0, so cpu_limit itself is already out of range. A number that passes fits
    // the cpu_set_t that pin_to_cpus fills.
    if (number >= cpu_limit)
        throw Error("CPU " + text + " in \"" + list + "\" is beyond the " + std::to_string(cpu_limit) +
                    " cores the system can name");
    return number;
}

// Empty text is no number; busy_ticks relies on that to drop the line that sums all cores.
bool is_number(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// Expands each part between commas into single cores, a lone number being a range of one, then
// sorts and removes repeats.
std::vector<int> parse_cpu_list(const std::string &text)
{
    std::vector<int> cpus;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        size_t dash = part.find('-');
        // Without a dash, substr takes npos as its length and so the whole part.
        int first = cpu_number(part.substr(0, dash), text);
        int last = dash == std::string::npos ? first : cpu_number(part.substr(dash + 1), text);
        if (last < first)
            throw Error("CPU range \"" + part + "\" in \"" + text + "\" runs backwards");
        for (int cpu = first; cpu <= last; ++cpu)
            cpus.push_back(cpu);
    }
    // getline gives no empty part after a closing comma, so "0,1," would pass as "0,1" without the
    // second test. An empty part elsewhere, as in "0,,1", has already failed in cpu_number.
    if (cpus.empty() || text.back() == ',')
        throw Error("CPU list \"" + text + "\" is not numbers and ranges such as 0-3,8");
    // std::unique drops neighbours only, so the sort must come first: "3,0-3" becomes 0, 1, 2, 3.
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

// Expects the cores ascending and without repeats; an empty list gives empty text.
std::string cpu_list_text(const std::vector<int> &cpus)
{
    std::string text;
    for (size_t i = 0; i < cpus.size();) {
        size_t end = i + 1;
        // Moves end one past the run that starts at i. For {0, 1, 2, 3, 8} the first run ends at 4
        // and gives "0-3", the second holds 8 alone and gives ",8".
        while (end < cpus.size() && cpus[end] == cpus[end - 1] + 1)
            ++end;
        text += (text.empty() ? "" : ",") + std::to_string(cpus[i]);
        if (end - i > 1)
            text += "-" + std::to_string(cpus[end - 1]);
        i = end;
    }
    return text;
}

// Takes the core of each column from the header, not from its position: under "CPU0 CPU2" the
// second count belongs to core 2.
PerCpu device_interrupts(const std::string &proc_interrupts)
{
    std::istringstream lines(proc_interrupts);
    std::string line;
    std::vector<int> columns; // the core of each count column
    if (std::getline(lines, line)) {
        std::istringstream header(line);
        std::string name;
        while (header >> name) {
            if (name.compare(0, 3, "CPU") == 0 && is_number(name.substr(3)))
                columns.push_back(std::stoi(name.substr(3)));
        }
    }
    // Each core in the header gets an entry, so one without interrupts shows as 0 rather than as
    // missing.
    PerCpu counts;
    for (int cpu : columns)
        counts[cpu] = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string label;
        if (!(fields >> label) || label.back() != ':' || !is_number(label.substr(0, label.size() - 1)))
            continue;
        std::string count;
        for (int cpu : columns) {
            // A row may hold fewer counts than there are columns; what was added before the stop
            // stays.
            if (!(fields >> count) || !is_number(count))
                break;
            counts[cpu] += std::stoull(count);
        }
    }
    return counts;
}

PerCpu busy_ticks(const std::string &proc_stat)
{
    std::istringstream lines(proc_stat);
    std::string line;
    PerCpu busy;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // The first line, plain "cpu", sums all cores and has no number after its name, so it is
        // skipped here.
        if (name.compare(0, 3, "cpu") != 0 || !is_number(name.substr(3)))
            continue;
        // user nice system idle iowait irq softirq steal ...
        unsigned long long value = 0;
        unsigned long long total = 0;
        for (int column = 0; fields >> value; ++column) {
            // Columns 3 and 4 are idle and iowait. Those from 8 on are guest time, which user and
            // nice already contain and which would count twice: "10 2 5 100 7 1 1 0 4 0" gives 19.
            if (column != 3 && column != 4 && column < 8)
                total += value;
        }
        busy[std::stoi(name.substr(3))] = total;
    }
    return busy;
}

// The counts run from boot, so they tell about a period only as the difference of two samples.
PerCpu read_device_interrupts()
{
    return device_interrupts(read_file_or_empty("/proc/interrupts"));
}

PerCpu read_busy_ticks()
{
    return busy_ticks(read_file_or_empty("/proc/stat"));
}

PerCpu difference(const PerCpu &before, const PerCpu &after)
{
    PerCpu change;
    for (const auto &[cpu, count] : after) {
        auto earlier = before.find(cpu);
        unsigned long long start = earlier == before.end() ? 0 : earlier->second;
        // The counts are unsigned: a counter that went back, say from 9 to 5, would wrap to a huge
        // number, so it gives 0.
        change[cpu] = count >= start ? count - start : 0;
    }
    return change;
}

std::vector<int> quietest_cpus(const std::vector<int> &allowed, const PerCpu &interrupts, const PerCpu &busy,
                               int count)
{
    auto value_of = [](const PerCpu &values, int cpu) {
        auto found = values.find(cpu);
        return found == values.end() ? 0ull : found->second;
    };
    std::vector<int> order = allowed;
    // Cores equal in both figures keep their order in allowed, so the lowest number wins a tie
    // only if allowed is ascending, as allowed_cpus returns it.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        unsigned long long interrupts_a = value_of(interrupts, a);
        unsigned long long interrupts_b = value_of(interrupts, b);
        if (interrupts_a != interrupts_b)
            return interrupts_a < interrupts_b;
        return value_of(busy, a) < value_of(busy, b);
    });
    // A negative count becomes 0 before the cast, which would make it huge; a count beyond the
    // cores there are keeps them all.
    order.resize(std::min(order.size(), static_cast<size_t>(std::max(count, 0))));
    std::sort(order.begin(), order.end());
    return order;
}

// An empty result means the affinity could not be read, and machine_facts then falls back on the
// cores online.
std::vector<int> allowed_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < cpu_limit; ++cpu) {
        if (CPU_ISSET(static_cast<size_t>(cpu), &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

void pin_to_cpus(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(static_cast<size_t>(cpu), &set);
    // The system drops cores it does not have and refuses only when none is left, so one bad core
    // among good ones is caught by listed_cpus, not here.
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        throw Error("cannot run on CPUs " + cpu_list_text(cpus) + ": " + std::strerror(errno));
}

std::vector<double> load_averages()
{
    std::istringstream fields(read_file_or_empty("/proc/loadavg"));
    std::vector<double> loads;
    double load = 0.0;
    // The size is tested before reading: the fourth field, such as 2/345, would otherwise pass as
    // a load of 2.
    while (loads.size() < 3 && fields >> load)
        loads.push_back(load);
    return loads;
}

std::map<int, std::string> frequency_governors()
{
    std::map<int, std::string> governors;
    for (int cpu : allowed_cpus()) {
        std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_governor";
        // A core without frequency scaling has no such file and is left out of the map.
        if (access(path.c_str(), R_OK) != 0)
            continue;
        std::string governor = read_file_or_empty(path);
        while (!governor.empty() && (governor.back() == '\n' || governor.back() == ' '))
            governor.pop_back();
        if (!governor.empty())
            governors[cpu] = governor;
    }
    return governors;
}

} // namespace sweep
