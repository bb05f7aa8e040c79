// CPU lists, device interrupts and busy time read from /proc's text, the
// choice of the quietest cores and pinning this process.
#include "sweep/machine/cpus.h"

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "sweep/machine/machine_watch.h"

using namespace sweep;

TEST(CpuList, ReadsNumbersAndRangesAndWritesThemBack)
{
    struct Case {
        const char *text;
        std::vector<int> cpus;
        const char *written;
    };
    const Case cases[] = {
        {"3", {3}, "3"},
        {"0-3,8", {0, 1, 2, 3, 8}, "0-3,8"},
        {"8,1,2,2,0", {0, 1, 2, 8}, "0-2,8"},
        {"5-5,7", {5, 7}, "5,7"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parse_cpu_list(c.text), c.cpus) << c.text;
        EXPECT_EQ(cpu_list_text(c.cpus), c.written) << c.text;
    }
}

TEST(CpuList, RefusesWhatIsNotAList)
{
    for (const char *text : {"", ",", "1,", "a", "-1", "3-1", "1-", "0x2", "99999", "1024"})
        EXPECT_THROW(parse_cpu_list(text), Error) << text;
}

namespace {

// The shape of /proc/interrupts: a header of the cores present, numbered
// device lines, named lines of the processor's own interrupts, and lines
// with fewer columns.
const char *const interrupts_text =
    "           CPU0       CPU1       CPU2       CPU5\n"
    "  0:         30          0          0          0   IO-APIC   2-edge      timer\n"
    " 36:          0          0          0     122231   PCI-MSIX-0000:00:02.0 1-edge      virtio1-req.0\n"
    " 42:       5558          1          0          0   PCI-MSIX-0000:00:04.0 2-edge      virtio3-tx\n"
    "NMI:          0          0          0          0   Non-maskable interrupts\n"
    "LOC:     107426      95442      94001      93829   Local timer interrupts\n"
    "RES:      13545      14364      13412      15501   Rescheduling interrupts\n"
    "ERR:          0\n";

} // namespace

TEST(DeviceInterrupts, CountsNumberedLinesPerCoreOnly)
{
    PerCpu counts = device_interrupts(interrupts_text);
    EXPECT_EQ(counts, (PerCpu{{0, 5588}, {1, 1}, {2, 0}, {5, 122231}}));
    EXPECT_TRUE(device_interrupts("").empty());
}

TEST(BusyTicks, AreAllButIdleAndIowait)
{
    const char *stat = "cpu  100 0 50 900 10 0 0 0 0 0\n"
                       "cpu0 10 1 5 500 7 2 3 4 0 0\n"
                       "cpu3 1 0 0 9 0 0 0 0\n"
                       "intr 12345\n";
    EXPECT_EQ(busy_ticks(stat), (PerCpu{{0, 25}, {3, 1}}));
}

TEST(QuietestCpus, FewestInterruptsThenLeastBusy)
{
    PerCpu before = {{0, 100}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    PerCpu after = {{0, 3600}, {1, 5}, {2, 9}, {3, 5}, {4, 5}};
    PerCpu interrupts = difference(before, after);
    EXPECT_EQ(interrupts, (PerCpu{{0, 3500}, {1, 0}, {2, 4}, {3, 0}, {4, 0}}));
    PerCpu busy = {{1, 90}, {3, 10}, {4, 20}};
    EXPECT_EQ(quietest_cpus({0, 1, 2, 3, 4}, interrupts, busy, 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(quietest_cpus({0, 1, 2}, interrupts, busy, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(quietest_cpus({0, 2}, interrupts, busy, 5), (std::vector<int>{0, 2}));
}

// Pinning applies to this process; the test puts the old set back.
TEST(PinToCpus, NarrowsTheAllowedSetAndRefusesAMissingCore)
{
    std::vector<int> allowed = allowed_cpus();
    ASSERT_FALSE(allowed.empty());
    pin_to_cpus({allowed.back()});
    EXPECT_EQ(allowed_cpus(), std::vector<int>{allowed.back()});
    pin_to_cpus(allowed);
    EXPECT_EQ(allowed_cpus(), allowed);
    EXPECT_THROW(pin_to_cpus({1023}), Error);
}

// The load before a sweep against the cores its affinity allows, less the
// ones its runs take; the machine's other cores are not free to it.
TEST(LoadWarning, CountsTheCoresOfTheAffinity)
{
    struct Case {
        std::vector<double> load;
        std::size_t allowed, taken, online;
        const char *warning; // nullptr: none
    };
    const Case cases[] = {
        {{19.2, 10, 8}, 15, 1, 15, "(19.20) exceeds the 14 cores left free of its runs: other work"},
        {{2.5, 1, 1}, 3, 1, 15, "(2.50) exceeds the 2 cores left free of its runs among the 3 it may use: other"},
        {{2.0, 1, 1}, 3, 1, 15, nullptr},
        {{9.0, 1, 1}, 12, 2, 15, nullptr},
        {{}, 3, 1, 15, nullptr},
    };
    for (const Case &c : cases) {
        std::optional<std::string> warning = load_warning(c.load, c.allowed, c.taken, c.online);
        if (!c.warning) {
            EXPECT_FALSE(warning) << *warning;
            continue;
        }
        ASSERT_TRUE(warning) << c.warning;
        EXPECT_NE(warning->find(c.warning), std::string::npos) << *warning;
    }
}
