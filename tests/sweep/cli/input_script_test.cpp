// --input's script: what the probe is handed for each event form, and the
// bound the run's last frame sets.
#include <string>

#include <gtest/gtest.h>

#include "sweep/cli/input_script.h"
#include "sweep/error.h"

namespace {

// Runs --input scripts through probe_input_from and compares the probe strings: a key name becomes
// k and its decimal code, a click becomes c and its position, and the frame stays in front.
struct ScriptCase {
    const char *script;
    const char *probe;
};

} // namespace

TEST(InputScript, GivesTheProbeKeyValuesAndClicks)
{
    // Events keep their written order, so 7 stays before 3, while 007 loses its leading zeros.
    const ScriptCase cases[] = {
        {"60:key=RETURN", "60:k13"},
        {"1:key=space,2:key=Escape", "1:k32,2:k27"},
        {"5:key=a,5:key=KP_ENTER,9:key=F1", "5:k97,5:k271,9:k282"},
        {"7:click=320x240,3:key=UP", "7:c320x240,3:k273"},
        {"8:click=007x0", "8:c7x0"},
    };
    for (const ScriptCase &c : cases)
        EXPECT_EQ(sweep::probe_input_from(c.script, 0), c.probe) << c.script;
}

TEST(InputScript, RefusesAPressTheRunWouldNotRead)
{
    EXPECT_EQ(sweep::probe_input_from("9:key=a", 10), "9:k97");
    try {
        // With a bound of 10, frame 9 passes and frame 10 is refused.
        sweep::probe_input_from("4:key=a,10:key=b", 10);
        FAIL() << "a press after the last frame was taken";
    } catch (const sweep::Error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "--input 10:key=b: the run presents 10 frames, so a press after frame 10 would not be read");
        EXPECT_EQ(error.status(), 2);
    }
}
