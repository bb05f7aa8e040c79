// The context's moments and machine as every output writes them.
#include "sweep/model/context.h"

#include <string>

#include <gtest/gtest.h>

using namespace sweep;

TEST(IsoUtc, SecondsWithAndWithoutMilliseconds)
{
    struct Case {
        long long seconds;
        int milliseconds;
        const char *text;
    };
    // Here -1 leaves the fraction out, while 0 still writes .000 and 7 is padded to .007. The last
    // row is a leap day in a century year, which exists because 2000 is divisible by 400.
    const Case cases[] = {
        {0, -1, "1970-01-01T00:00:00Z"},
        {1798166392, -1, "2026-12-25T02:39:52Z"},
        {1798166392, 0, "2026-12-25T02:39:52.000Z"},
        {1798166392, 7, "2026-12-25T02:39:52.007Z"},
        {951782400, 999, "2000-02-29T00:00:00.999Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iso_utc(c.seconds, c.milliseconds), c.text) << c.seconds << " " << c.milliseconds;
}

TEST(MachineName, HostAndCpuOrWhicheverIsKnown)
{
    struct Case {
        const char *hostname;
        const char *cpu_model;
        const char *name;
    };
    // Parentheses appear only when both parts are known; with one empty the other stands alone,
    // and two empty strings give an empty name.
    const Case cases[] = {
        {"bench", "Xeon", "bench (Xeon)"},
        {"bench", "", "bench"},
        {"", "Xeon", "Xeon"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        MachineFacts machine;
        machine.hostname = c.hostname;
        machine.cpu_model = c.cpu_model;
        EXPECT_EQ(machine_name(machine), c.name) << c.hostname << "/" << c.cpu_model;
    }
}
