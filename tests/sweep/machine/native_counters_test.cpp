// The machine's own counters on a child: set before its exec, read after
// it is reaped; an event the kernel refuses is absent with its reason.
#include "sweep/machine/native_counters.h"

#include <fcntl.h>
#include <linux/perf_event.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "sweep/process/process.h"

using namespace sweep;

namespace {

// A shell that pipes 32 MB through od (page faults, CPU time) once its
// counters are set: it waits on a pipe before its exec, as a run does.
NativeCounts count_child(const std::vector<NativeEvent> &events)
{
    int go[2];
    EXPECT_EQ(pipe2(go, O_CLOEXEC), 0);
    Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", "head -c 32000000 /dev/zero | od >/dev/null"};
    int wait_end = go[0];
    launch.in_child = [wait_end] {
        char byte;
        while (read(wait_end, &byte, 1) < 0 && errno == EINTR) {
        }
    };
    Process child(launch);
    NativeCounters counters(child.pid(), events);
    EXPECT_EQ(write(go[1], "x", 1), 1);
    close(go[0]);
    close(go[1]);
    child.wait();
    return counters.read();
}

// The kernel's events, which every Linux has, count the child and the
// commands it starts (inherited); the PMU's are there or say why not.
TEST(NativeCounters, KernelEventsCountTheChildAndItsChildren)
{
    NativeCounts counts = count_child(native_events());
    for (const char *name : {"task_clock", "page_faults"}) {
        ASSERT_TRUE(counts.has(name)) << name << ": " << counts.absent;
        EXPECT_GT(counts.of(name), 0.0) << name;
    }
    // od reads 32 MB through a pipe, some 50 ms of CPU here; the shell alone
    // (without inherit) takes about 1 ms.
    EXPECT_GT(counts.of("task_clock"), 1e7) << "nanoseconds";
    for (const NativeEvent &event : native_events())
        EXPECT_NE(counts.has(event.name), counts.absent.find(std::string(event.name) + ": ") != std::string::npos)
            << event.name << " is either counted or absent with its reason: " << counts.absent;
}

TEST(NativeCounters, ARefusedEventIsAbsentWithItsReasonAndTheOthersCount)
{
    NativeCounts counts = count_child({{"no_such_event", false, PERF_TYPE_MAX + 7, 0},
                                       {"page_faults", false, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_PAGE_FAULTS}});
    EXPECT_FALSE(counts.has("no_such_event"));
    EXPECT_NE(counts.absent.find("no_such_event: "), std::string::npos) << counts.absent;
    ASSERT_TRUE(counts.has("page_faults")) << counts.absent;
    EXPECT_GT(counts.of("page_faults"), 0.0);
}

} // namespace
