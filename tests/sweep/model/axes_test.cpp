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
