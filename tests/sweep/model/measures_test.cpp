// The table of measures: what each row says of itself holds together, and
// the counted cells take their values, spread and leads from it.
#include "sweep/model/measures.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/model/counted_cell.h"

namespace {

// Every row is timed or counted by how it reads a run, a counted one is
// judged exactly where its band is set, names are unique, and each kind has
// one lead with words for it.
TEST(MeasureTable, EachRowSaysWhatItIs)
{
    std::set<std::string> names;
    int leads[2] = {0, 0};
    for (const sweep::Measure &row : sweep::measures()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_EQ(row.counted(), row.counted_field != nullptr) << row.name;
        EXPECT_EQ(row.counted(), row.of_run == nullptr) << row.name;
        // Only a row summarised over pooled frame times reads them, and it must.
        EXPECT_EQ(row.summary == sweep::CellSummaryKind::pooled_frames,
                  row.of_frames != nullptr && row.into_frames != nullptr)
            << row.name;
        if (row.counted()) {
            EXPECT_FALSE(row.larger_is_better) << row.name;
            EXPECT_EQ(row.judged, row.noise_percent > 0.0) << row.name;
        } else {
            EXPECT_TRUE(row.judged) << row.name;
            EXPECT_FALSE(row.in_spread) << row.name;
        }
        if (row.lead) {
            ++leads[row.counted() ? 1 : 0];
            EXPECT_NE(row.words, nullptr) << row.name;
        }
    }
    EXPECT_EQ(leads[0], 1);
    EXPECT_EQ(leads[1], 1);
    EXPECT_EQ(std::string(sweep::frame_rate_measure().name), "fps");
    EXPECT_EQ(std::string(sweep::lead_measure(true).name), "estimated_cycles");
    EXPECT_EQ(sweep::measure_names(false) + ", " + sweep::measure_names(true), sweep::measure_names());
}

// A counted run's value of each counted measure is its own field, and a
// timed run has none of them.
TEST(MeasureTable, CountedMeasuresReadTheirOwnCount)
{
    sweep::RunRecord run;
    run.has_counts = true;
    run.counted.per_frame = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    std::set<double> seen;
    for (const sweep::Measure *row : sweep::measures_in(sweep::MeasureGroup::counted)) {
        std::optional<double> value = sweep::run_value(*row, run);
        ASSERT_TRUE(value) << row->name;
        EXPECT_EQ(*value, run.counted.per_frame.*row->counted_field) << row->name;
        seen.insert(*value);
    }
    EXPECT_EQ(seen.size(), 8u) << "each counted measure reads a field of its own";
    run.has_counts = false;
    for (const sweep::Measure *row : sweep::measures_in(sweep::MeasureGroup::counted))
        EXPECT_FALSE(sweep::run_value(*row, run)) << row->name;
}

/*
 * A counted cell whose runs differ by 1 % in one measure only is flagged
 * when the table takes the spread over that measure: the instructions and
 * the estimated cycles, not the reads, writes or misses.
 */
TEST(MeasureTable, TheSpreadIsOverTheRowsThatSayIt)
{
    struct Case {
        const char *measure;
        bool flagged;
    };
    for (Case c : {Case{"instructions", true}, Case{"estimated_cycles", true}, Case{"data_reads", false},
                   Case{"data_writes", false}, Case{"l1_misses", false}, Case{"ll_misses", false}}) {
        const sweep::Measure *row = sweep::find_measure(c.measure);
        ASSERT_NE(row, nullptr) << c.measure;
        sweep::CountedRun first, second;
        first.per_frame = second.per_frame = {1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0};
        second.per_frame.*row->counted_field = 1010.0;
        sweep::CountedCell cell = sweep::summarize_counted({&first, &second}, sweep::counted_fields(), 5);
        EXPECT_EQ(cell.flagged, c.flagged) << c.measure;
        EXPECT_NEAR(cell.median.*row->counted_field, 1005.0, 1e-9) << c.measure;
        EXPECT_EQ(sweep::counted_lead_runs(cell),
                  std::vector<double>({first.per_frame.estimated_cycles, second.per_frame.estimated_cycles}))
            << c.measure;
    }
}

} // namespace
