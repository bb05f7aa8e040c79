// Opening and reading perf events on a child.
#include "sweep/machine/native_counters.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sweep {

const std::vector<NativeEvent> &native_events()
{
    static const std::vector<NativeEvent> events = {
        {"cycles", true, PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES},
        {"instructions", true, PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS},
        {"cache_references", true, PERF_TYPE_HARDWARE, PERF_COUNT_HW_CACHE_REFERENCES},
        {"cache_misses", true, PERF_TYPE_HARDWARE, PERF_COUNT_HW_CACHE_MISSES},
        {"branch_misses", true, PERF_TYPE_HARDWARE, PERF_COUNT_HW_BRANCH_MISSES},
        {"task_clock", false, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK},
        {"page_faults", false, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_PAGE_FAULTS},
        {"context_switches", false, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_CONTEXT_SWITCHES},
    };
    return events;
}

/*
 * Disabled until the process execs, then counting it and every thread and
 * child it starts from then on. The PMU's events in user space only, which
 * a perf_event_paranoid of 2 (Debian's default) allows an unprivileged
 * user; the kernel's whole (a context switch happens in the kernel), and in
 * user space only where that is refused.
 */
NativeCounters::NativeCounters(pid_t pid, const std::vector<NativeEvent> &events)
{
    for (const NativeEvent &event : events) {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = event.type;
        attr.config = event.config;
        attr.disabled = 1;
        attr.enable_on_exec = 1;
        attr.inherit = 1;
        attr.exclude_hv = 1;
        attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
        attr.exclude_kernel = event.hardware ? 1 : 0;
        long fd = syscall(SYS_perf_event_open, &attr, pid, -1, -1, PERF_FLAG_FD_CLOEXEC);
        if (fd < 0 && !event.hardware && (errno == EACCES || errno == EPERM)) {
            attr.exclude_kernel = 1;
            fd = syscall(SYS_perf_event_open, &attr, pid, -1, -1, PERF_FLAG_FD_CLOEXEC);
        }
        if (fd < 0) {
            absent_ += (absent_.empty() ? "" : "; ") + std::string(event.name) + ": " + std::strerror(errno);
            continue;
        }
        fds_.push_back({event.name, static_cast<int>(fd)});
    }
}

NativeCounters::NativeCounters(NativeCounters &&other) noexcept
    : fds_(std::move(other.fds_)), absent_(std::move(other.absent_))
{
    other.fds_.clear();
}

NativeCounters &NativeCounters::operator=(NativeCounters &&other) noexcept
{
    if (this != &other) {
        close_all();
        fds_ = std::move(other.fds_);
        absent_ = std::move(other.absent_);
        other.fds_.clear();
    }
    return *this;
}

NativeCounters::~NativeCounters()
{
    close_all();
}

void NativeCounters::close_all()
{
    for (const auto &fd : fds_)
        close(fd.second);
    fds_.clear();
}

NativeCounts NativeCounters::read() const
{
    NativeCounts counts;
    counts.absent = absent_;
    for (const auto &[name, fd] : fds_) {
        std::uint64_t value[3] = {0, 0, 0}; // count, time enabled, time running
        if (::read(fd, value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
            counts.absent += (counts.absent.empty() ? "" : "; ") + name + ": unreadable";
            continue;
        }
        double count = static_cast<double>(value[0]);
        // Shared with other events on too few counters, it ran part of the time.
        if (value[2] > 0 && value[2] < value[1])
            count *= static_cast<double>(value[1]) / static_cast<double>(value[2]);
        counts.values.push_back({name, count});
    }
    return counts;
}

} // namespace sweep
