// --until judges each look on the model the sweep has just written: the
// same status as the summary.json of that look, read back, would give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/summary/reader.h"
#include "sweep/summary/schema.h"
#include "sweep/summary/writer.h"
#include "sweep/until.h"
#include "tests/support/summary_support.h"

using namespace sweep;

namespace {

LabelledSummary labelled(const SweepSummary &summary)
{
    LabelledSummary file;
    file.label = "out/summary.json";
    file.summary.path = file.label;
    static_cast<SweepSummary &>(file.summary) = summary;
    file.summary.schema_version = summary_schema_version;
    return file;
}

// Two runtimes, paired: one cell decided (the candidate 10 % slower), one
// whose runs overlap too much to decide, and one that failed.
SweepSummary looked_at()
{
    std::vector<double> base, slower, noisy_a, noisy_b;
    for (int i = 0; i < 12; ++i) {
        base.push_back(1000.0 + i);
        slower.push_back(900.0 + i);
        noisy_a.push_back(1000.0 + (i % 2 ? 40.0 : -40.0));
        noisy_b.push_back(1000.0 + (i % 3 ? 35.0 : -45.0));
    }
    SweepSummary summary = test_sweep(
        {test_outcome(test_cell(8, 100), base), test_outcome(test_cell(8, 100, "sdl12-compat"), slower),
         test_outcome(test_cell(16, 100), noisy_a), test_outcome(test_cell(16, 100, "sdl12-compat"), noisy_b),
         test_outcome(test_cell(32, 100), base),
         test_outcome(test_cell(32, 100, "sdl12-compat"), {}, CellStatus::failed)});
    return summary;
}

TEST(UntilLook, JudgesTheModelAsItsFileReadBackWouldBe)
{
    SweepSummary summary = looked_at();
    UntilStatus in_memory = until_status(labelled(summary), 1.0);
    UntilStatus from_file = until_status(labelled(round_trip(summary)), 1.0);
    EXPECT_EQ(in_memory.compared, from_file.compared);
    EXPECT_EQ(in_memory.open, from_file.open);
    // The fixture decides something and leaves something open.
    EXPECT_GT(in_memory.compared, 0);
    EXPECT_FALSE(in_memory.open.empty());
}

} // namespace
