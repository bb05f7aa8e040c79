// compare on counts: the ratio as a speed with the interval of the runs,
// the measure chosen over the table of measures, mixed summaries refused,
// and the functions whose cost changed most.
#include <gtest/gtest.h>

#include "sweep/compare/compare.h"
#include "sweep/compare/counted_compare.h"
#include "sweep/error.h"

namespace {

sweep::CellOutcome counted_cell(const std::vector<double> &cycles, std::vector<sweep::FunctionCost> profile = {})
{
    sweep::CellOutcome cell;
    cell.status = sweep::CellStatus::ok;
    cell.has_counted = true;
    cell.rates.assign(cycles.size(), 40.0); // the frame rates under callgrind, unused
    cell.measures["estimated_cycles"] = cycles;
    std::vector<double> instructions;
    for (double value : cycles)
        instructions.push_back(value / 2.0);
    cell.measures["instructions"] = instructions;
    cell.counted.profile = std::move(profile);
    return cell;
}

sweep::SummaryFile file_of(bool counted)
{
    sweep::SummaryFile file;
    if (counted)
        file.context.counted = sweep::CountedFacts{2, 10, 1, "32768,8,64", "32768,8,64", "8388608,16,64"};
    return file;
}

struct RatioCase {
    const char *name;
    std::vector<double> baseline, candidate;
    double ratio, low, high;
    sweep::Verdict verdict; // at the default noise band
};

class CountedRatioCase : public testing::TestWithParam<RatioCase> {};

TEST_P(CountedRatioCase, SpeedRatioIntervalAndVerdict)
{
    const RatioCase &c = GetParam();
    sweep::CountedRatio ratio = sweep::counted_ratio(counted_cell(c.baseline), counted_cell(c.candidate),
                                                     "estimated_cycles");
    ASSERT_TRUE(ratio.has_ratio);
    EXPECT_NEAR(ratio.ratio, c.ratio, 1e-12);
    EXPECT_NEAR(ratio.interval.low, c.low, 1e-12);
    EXPECT_NEAR(ratio.interval.high, c.high, 1e-12);
    EXPECT_EQ(sweep::verdict_for(ratio.interval, sweep::default_counted_noise_percent), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountedRatioCase,
    testing::Values(RatioCase{"equal", {1e6, 1e6}, {1e6, 1e6}, 1.0, 1.0, 1.0, sweep::Verdict::same},
                    RatioCase{"within_band",
                              {1e6, 1e6},
                              {1e6 + 50, 1e6 + 50},
                              1e6 / (1e6 + 50),
                              1e6 / (1e6 + 50),
                              1e6 / (1e6 + 50),
                              sweep::Verdict::same},
                    RatioCase{"costs_0.2_percent_more",
                              {1000, 1000},
                              {1002, 1002},
                              1000.0 / 1002,
                              1000.0 / 1002,
                              1000.0 / 1002,
                              sweep::Verdict::slower},
                    RatioCase{"costs_less", {1010, 1010}, {1000, 1000}, 1.01, 1.01, 1.01, sweep::Verdict::faster},
                    // Runs that disagree widen the interval past the band.
                    RatioCase{"runs_disagree",
                              {1000, 1010},
                              {1005, 1005},
                              1005.0 / 1005,
                              1000.0 / 1005,
                              1010.0 / 1005,
                              sweep::Verdict::inconclusive}),
    [](const testing::TestParamInfo<RatioCase> &param) {
        std::string name = param.param.name;
        for (char &ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

TEST(CountedCompare, MeasureChosenOverTheTable)
{
    EXPECT_EQ(sweep::compared_measure("", true), "estimated_cycles");
    EXPECT_EQ(sweep::compared_measure("", false), "fps");
    EXPECT_EQ(sweep::compared_measure("instructions", true), "instructions");
    EXPECT_EQ(sweep::compared_measure("fps", true), "estimated_cycles") << "compare's default stands for theirs";
    EXPECT_EQ(sweep::compared_measure("p99_ms", false), "p99_ms");
    struct Refusal {
        const char *name;
        bool counted;
        const char *message;
    };
    for (const Refusal &refusal :
         {Refusal{"nonsense", true, "no such measure"}, Refusal{"instructions", false, "not counted"},
          Refusal{"p99_ms", true, "counted summaries compare on"}}) {
        try {
            sweep::compared_measure(refusal.name, refusal.counted);
            ADD_FAILURE() << refusal.name << " accepted";
        } catch (const sweep::Error &error) {
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
        }
    }
}

TEST(CountedCompare, MixingCountedAndWallClockIsRefused)
{
    sweep::SummaryFile counted = file_of(true), timed = file_of(false);
    EXPECT_NO_THROW(sweep::check_one_kind({{"a", &counted}, {"b", &counted}}));
    EXPECT_NO_THROW(sweep::check_one_kind({{"a", &timed}, {"b", &timed}}));
    try {
        sweep::check_one_kind({{"a.json", &timed}, {"b.json", &counted}});
        FAIL() << "accepted";
    } catch (const sweep::Error &error) {
        std::string text = error.what();
        EXPECT_NE(text.find("b.json counted"), std::string::npos) << text;
        EXPECT_NE(text.find("a.json timed"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

// The functions whose own cost changed most, largest change first; one
// only on one side counts 0 on the other.
TEST(CountedCompare, FunctionsWhoseCostChangedMost)
{
    sweep::CellOutcome baseline = counted_cell({100}, {{"blit", "libSDL-1.2.so.0", 500, 600},
                                                       {"fill", "libSDL-1.2.so.0", 300, 300},
                                                       {"same", "spritebench", 10, 10}});
    sweep::CellOutcome candidate = counted_cell({100}, {{"convert", "libSDL2-2.0.so.0", 900, 900},
                                                        {"blit", "libSDL-1.2.so.0", 520, 620},
                                                        {"same", "spritebench", 10, 10}});
    std::vector<sweep::FunctionChange> changes = sweep::function_changes(baseline, candidate, 3);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].function, "convert");
    EXPECT_EQ(changes[0].baseline, 0.0);
    EXPECT_EQ(changes[1].function, "fill");
    EXPECT_EQ(changes[1].candidate, 0.0);
    EXPECT_EQ(changes[2].function, "blit");
    EXPECT_EQ(changes[2].candidate - changes[2].baseline, 20.0);
    EXPECT_EQ(sweep::function_changes(baseline, candidate, 1).size(), 1u);
}

// The same program under two file names has the same functions: only
// what changed is listed, not every function of the program twice.
TEST(CountedCompare, TheProgramUnderAnotherNameHasTheSameFunctions)
{
    sweep::CellOutcome baseline = counted_cell({100}, {{"advance_frame", "spritebench", 50, 900},
                                                       {"blit", "libSDL-1.2.so.0", 500, 600}});
    sweep::CellOutcome candidate = counted_cell({100}, {{"advance_frame", "spritebench-new", 50, 900},
                                                        {"blit", "libSDL-1.2.so.0", 510, 610}});
    baseline.counted.program = "spritebench";
    candidate.counted.program = "spritebench-new";
    std::vector<sweep::FunctionChange> changes = sweep::function_changes(baseline, candidate, 5);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].function, "blit");

    // Unknown programs (older summaries) keep the file names apart.
    baseline.counted.program = candidate.counted.program = "";
    EXPECT_EQ(sweep::function_changes(baseline, candidate, 5).size(), 3u);
}

// Separate counted summaries: the counted band, no drift, verdicts on
// counts and the gate on them.
TEST(CountedCompare, SeparateSummariesUseTheCountedBandAndGate)
{
    sweep::LabelledSummary a{"a", file_of(true)}, b{"b", file_of(true)};
    sweep::CellOutcome slow = counted_cell({1002, 1002}), base = counted_cell({1000, 1000});
    slow.cell = base.cell = sweep::Cell{"system", "dummy", 640, 480, 16, 0, 1000};
    a.summary.cells = {base};
    b.summary.cells = {slow};
    sweep::CompareOptions options;
    sweep::Comparison comparison = sweep::compare_separate({a, b}, options);
    EXPECT_TRUE(comparison.counted);
    EXPECT_EQ(comparison.measure, "estimated_cycles");
    EXPECT_EQ(comparison.noise_percent, sweep::default_counted_noise_percent);
    EXPECT_EQ(comparison.drift_percent, 0.0);
    ASSERT_EQ(comparison.cells.size(), 1u);
    EXPECT_EQ(comparison.cells[0].verdict, sweep::Verdict::slower);
    EXPECT_EQ(sweep::gate_failures(comparison, 0.1, false).size(), 1u);
    EXPECT_EQ(sweep::gate_failures(comparison, 0.5, false).size(), 0u);

    // A side whose runs disagree did not do one work: inconclusive, said why.
    slow.counted.flagged = true;
    slow.counted.spread_percent = 0.2;
    b.summary.cells = {slow};
    sweep::Comparison varied = sweep::compare_separate({a, b}, options);
    EXPECT_EQ(varied.cells[0].verdict, sweep::Verdict::inconclusive);
    EXPECT_NE(varied.cells[0].reason.find("candidate's runs differ by 0.2 %"), std::string::npos)
        << varied.cells[0].reason;

    options.measure = "instructions";
    b.summary.cells = {base};
    sweep::Comparison same = sweep::compare_separate({a, b}, options);
    EXPECT_EQ(same.cells[0].verdict, sweep::Verdict::same);
    EXPECT_DOUBLE_EQ(same.cells[0].baseline_median, 500.0) << "the instructions' runs";
}

} // namespace
