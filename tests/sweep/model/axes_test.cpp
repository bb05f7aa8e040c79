// The table of axes against its enum: axis(id) finds a row by its position,
// so each row must stand where its id says, and every id have its row.
#include <gtest/gtest.h>

#include "sweep/model/axes.h"

using namespace sweep;

TEST(AxisTable, EachRowStandsWhereItsIdSays)
{
    ASSERT_EQ(axes().size(), axis_count);
    for (std::size_t i = 0; i < axes().size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(axes()[i].id), i) << axes()[i].name;
        EXPECT_EQ(&axis(axes()[i].id), &axes()[i]) << axes()[i].name;
    }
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
