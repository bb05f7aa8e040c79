// The table of axes against its ids: every id that code names is carried
// by exactly one row, which axis(id) finds; and the table against what
// every stage calls.
#include <climits>

#include <gtest/gtest.h>

#include "sweep/model/axes.h"

using namespace sweep;

TEST(AxisTable, EachIdNamesOneRow)
{
    for (int id = 0; id < static_cast<int>(AxisId::none); ++id) {
        const Axis *carrier = nullptr;
        int carriers = 0;
        for (const Axis &row : axes()) {
            if (static_cast<int>(row.id) == id) {
                carrier = &row;
                ++carriers;
            }
        }
        ASSERT_EQ(carriers, 1) << "rows carrying id " << id;
        EXPECT_EQ(&axis(static_cast<AxisId>(id)), carrier) << carrier->name;
    }
    // A set of axes is a mask of their bits.
    EXPECT_LE(axes().size(), sizeof(unsigned) * CHAR_BIT);
}

// A row leaves out what it does not need; what every stage calls it must
// have: its option, how a value is written and set, its summary keys, and
// its arguments when it reaches the run as arguments (and none otherwise).
TEST(AxisTable, EachRowHasWhatEveryStageCalls)
{
    for (const Axis &row : axes()) {
        EXPECT_NE(std::string(row.option), "") << row.name;
        EXPECT_NE(std::string(row.help), "") << row.name;
        EXPECT_NE(row.text, nullptr) << row.name;
        EXPECT_NE(row.set, nullptr) << row.name;
        EXPECT_FALSE(row.fields.empty()) << row.name;
        EXPECT_EQ(row.fields.size() > 1, row.joiner != 0) << row.name;
        EXPECT_EQ(row.reaches == Reaches::arguments, row.arguments != nullptr) << row.name;
        EXPECT_GE(row.since_version, 1) << row.name;
    }
}
