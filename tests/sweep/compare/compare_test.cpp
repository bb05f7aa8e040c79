// compare on small summaries: cells matched by configuration, missing,
// failed and incomplete cells, a zero baseline, pairing by round within one
// summary, the verdicts, the warnings, the gate and the written outputs.
#include "sweep/compare/compare.h"

#include <cmath>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "sweep/compare/comparison_output.h"
#include "sweep/judging/shift_statistics.h"
#include "sweep/compare/gate.h"
#include "sweep/compare/matching.h"
#include "sweep/compare/overall.h"
#include "sweep/error.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"
#include "sweep/until.h"
#include "tests/support/fixtures.h"

using namespace sweep;

namespace {

// Takes comparisons from summary to verdict, gate, exit status and printed or written output.
// Inputs are either JSON fixtures read from disk or summaries built in memory, and they go through
// compare_separate for two files or compare_within for one file split along an axis. Both give a
// Comparison, whose cells the tests inspect directly or pass on to gate_failures and the table,
// JSON and Markdown writers. Runs are chosen so that the expected ratio, interval or verdict can
// be worked out by hand. Tests that depend on noise or drift set them through options_with, except
// where the defaults themselves are under test.
const std::string fixtures = FIXTURE_DIR;

// No label is given before the path, so the full path becomes the label; tests that look for a
// label in the output pass label=path themselves.
LabelledSummary load(const std::string &name)
{
    return read_labelled(fixtures + "/" + name);
}

// Noise and drift set here, so that the tests do not follow the defaults.
CompareOptions options_with(double noise, double drift = 0.0)
{
    CompareOptions options;
    options.noise_given = true;
    options.noise_percent = noise;
    options.drift_given = true;
    options.drift_percent = drift;
    return options;
}

// The reference points into comparison.cells, so the comparison has to outlive it. An unknown
// configuration throws, which fails the test with the key in the message. The first match is
// returned, so this suits comparisons with one candidate, where a configuration stands once.
const ComparedCell &cell_of(const Comparison &comparison, const std::string &configuration)
{
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.configuration == configuration)
            return cell;
    }
    throw std::runtime_error("no cell " + configuration);
}

struct Printed {
    int status;
    std::string out;
    std::string err;
};

// Goes through run_compare, the whole command, and not just the comparison: the status, the report
// and the messages are caught apart. options is a copy, so one set of options can serve several
// calls with different files. An Error thrown inside passes through to the caller.
Printed compare_files(CompareOptions options, const std::vector<std::string> &files)
{
    options.files = files;
    std::ostringstream out, err;
    int status = run_compare(options, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> in_fixtures(const std::vector<std::string> &names)
{
    std::vector<std::string> paths;
    for (const std::string &name : names)
        paths.push_back(fixtures + "/" + name);
    return paths;
}

// The printed line that starts with the configuration (then a space).
std::string line_with(const std::string &text, const std::string &start)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The space is part of what is compared, one character beyond start. Without it a search
        // for "... none 100" would also stop at the row of "... none 1000".
        if (line.compare(0, start.size() + 1, start + " ") == 0)
            return line;
    }
    // A row that is absent gives an empty string, in which a search for words fails. A test that
    // expects a word to be absent would pass on it, so such a test also needs a check for a word
    // that is present.
    return "";
}

// Fixes the driver, the 640x480 screen and the depth of 16, which is why keys in these tests read
// "system dummy 640x480 16bpp none 100". runs and rounds are parallel lists: rounds[i] is the
// round of runs[i].
CellOutcome summary_cell(const std::string &benchmark, const std::string &runtime, int sprites,
                         std::vector<double> runs, std::vector<int> rounds, const std::string &status = "ok")
{
    CellOutcome cell;
    cell.cell = {runtime, "dummy", 640, 480, 16, 0, sprites, benchmark};
    // Any word but "failed" gives an ok cell, "incomplete" included; a test that needs an
    // incomplete cell sets the status afterwards.
    cell.status = status == "failed" ? CellStatus::failed : CellStatus::ok;
    cell.measures["fps"] = runs;
    cell.rounds = rounds;
    if (status == "failed")
        cell.failure = RunFailure{"exit status 2", 2, 0, false, ""};
    return cell;
}

// One sweep of benchmarks a and b: b does 3 % less in every round, while
// the rounds themselves drift by a tenth from first to last. b's runs are
// listed out of order and it lost round 3.
LabelledSummary two_benchmarks()
{
    LabelledSummary file;
    file.label = "ab";
    file.summary.path = "ab/summary.json";
    file.summary.schema_version = 2;
    file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    std::vector<double> a_runs, b_runs;
    std::vector<int> a_rounds, b_rounds;
    for (int round = 0; round < 12; ++round) {
        a_runs.push_back(1000.0 + 10.0 * round);
        a_rounds.push_back(round);
    }
    // With round 11 first, pairing by position would set b's 1077 fps against a's 1000 fps of
    // round 0 and make b look faster.
    for (int round : {11, 0, 5, 1, 2, 4, 6, 7, 8, 9, 10}) {
        // The last factor is 0.9995, 1 or 1.0005 by round, so the ratios are not all equal and can
        // give an interval. Round 0 yields 0.97 * 1000 * 0.9995 = 969.515, a ratio of 0.9695.
        b_runs.push_back(0.97 * (1000.0 + 10.0 * round) * (1.0 + 0.0005 * (round % 3 - 1)));
        b_rounds.push_back(round);
    }
    // Three situations for b, by number of sprites: slower at 100, identical to a at 200, failed
    // at 300. Tests reach into this list by index, as with cells[4] for b at 200, so its order
    // matters.
    file.summary.cells = {
        summary_cell("a", "system", 100, a_runs, a_rounds), summary_cell("a", "system", 200, a_runs, a_rounds),
        summary_cell("a", "system", 300, a_runs, a_rounds), summary_cell("b", "system", 100, b_runs, b_rounds),
        summary_cell("b", "system", 200, a_runs, a_rounds), summary_cell("b", "system", 300, {}, {}, "failed"),
    };
    return file;
}

} // namespace

// ---------------------------------------------------------------------------
// Separate summaries

TEST(CompareSeparate, MatchesCellsByConfigurationNotPosition)
{
    Comparison comparison = compare_separate({load("baseline.json"), load("other.json")}, options_with(2.0, 3.0));
    std::vector<std::string> keys;
    for (const ComparedCell &cell : comparison.cells)
        keys.push_back(cell.configuration);
    // Cells that the baseline holds come first and the one that only the candidate has comes last.
    // Other tests rely on this order when they index cells[0], cells[1] or cells[4].
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "system dummy 640x480 8bpp none 1000", "system dummy 640x480 16bpp none 1000",
                        "system dummy 640x480 32bpp none 1000", "system dummy 640x480 8bpp none 100",
                        "system dummy 640x480 16bpp none 100", "sdl12-compat dummy 640x480 8bpp none 1000"}));
    EXPECT_FALSE(comparison.paired);

    const ComparedCell &slower = cell_of(comparison, "system dummy 640x480 8bpp none 1000");
    ASSERT_TRUE(slower.has_ratio);
    EXPECT_DOUBLE_EQ(slower.ratio, 0.8);
    EXPECT_EQ(slower.state, CellState::compared);
    EXPECT_EQ(slower.verdict, Verdict::slower);
    // Nine runs against nine, every one lower: 2 of C(18, 9) splits.
    EXPECT_NEAR(slower.p_value, 2.0 / 48620.0, 1e-12);
    // The rank interval of the log ratios, widened by the drift of 3 %.
    EXPECT_LT(slower.interval.low, 0.8 / 1.03);
    EXPECT_GT(slower.interval.high, 0.8 * 1.03);
    // 0.98 is 1 less the 2 % of noise. With its upper end below that, the whole interval lies
    // outside the noise, which is what the verdict slower needs.
    EXPECT_LT(slower.interval.high, 0.98);

    const ComparedCell &same = cell_of(comparison, "system dummy 640x480 16bpp none 1000");
    EXPECT_DOUBLE_EQ(same.ratio, 1.0);
    EXPECT_GT(same.p_value, 0.5);
    // The drift alone makes the interval wider than the noise threshold.
    EXPECT_EQ(same.verdict, Verdict::inconclusive);
    // With the noise at 4 % and the drift at 0.5 % the widened interval has room inside the noise
    // band, so the very same runs now count as the same. cells[1] is the 16bpp cell with 1000
    // sprites looked at above.
    EXPECT_EQ(
        compare_separate({load("baseline.json"), load("other.json")}, options_with(4.0, 0.5)).cells[1].verdict,
        Verdict::same);
}

TEST(CompareSeparate, MissingFailedAndZeroBaselineAreStatesNotRatios)
{
    Comparison comparison = compare_separate({load("baseline.json"), load("other.json")}, options_with(2.0));

    const ComparedCell &only_baseline = cell_of(comparison, "system dummy 640x480 8bpp none 100");
    EXPECT_EQ(only_baseline.state, CellState::missing);
    // For a missing cell, side names the summary that lacks it, not the one that has it. For the
    // failed cell below it names the side whose runs failed.
    EXPECT_EQ(only_baseline.side, "candidate");
    EXPECT_FALSE(only_baseline.has_ratio);

    const ComparedCell &only_other = cell_of(comparison, "sdl12-compat dummy 640x480 8bpp none 1000");
    EXPECT_EQ(only_other.state, CellState::missing);
    EXPECT_EQ(only_other.side, "baseline");

    const ComparedCell &failed = cell_of(comparison, "system dummy 640x480 16bpp none 100");
    EXPECT_EQ(failed.state, CellState::failed);
    EXPECT_EQ(failed.side, "candidate");
    EXPECT_FALSE(failed.has_ratio);

    const ComparedCell &zero = cell_of(comparison, "system dummy 640x480 32bpp none 1000");
    // The state says that both sides have runs, not that a figure came out: dividing by a median
    // of 0 gives none. Code that reads ratio therefore has to test has_ratio, because the state
    // compared is not enough.
    EXPECT_EQ(zero.state, CellState::compared);
    EXPECT_FALSE(zero.has_ratio);
    EXPECT_EQ(zero.reason, "the baseline's median is 0");
}

TEST(CompareSeparate, WarnsOfFewRunsAndOfWhatTheSweepsDifferIn)
{
    Comparison comparison = compare_separate({load("baseline.json"), load("few_runs.json")}, options_with(2.0));
    // Joined into one text, so that the checks do not depend on which warning comes first.
    std::string warnings;
    for (const std::string &warning : comparison.warnings)
        warnings += warning + "\n";
    EXPECT_NE(warnings.find("fewer than 9 runs"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("differ in machine: base, fixture cpu against few, fixture cpu"), std::string::npos)
        << warnings;
    // Nine runs against three reach 95 % (2 / C(12, 3) < 0.05): a 20 %
    // slowdown is slower, though its interval is wide.
    EXPECT_EQ(warnings.find("too few runs"), std::string::npos) << warnings;
    EXPECT_EQ(comparison.cells[0].verdict, Verdict::slower);

    // Three runs a side cannot reach 95 %: the verdict stays open.
    Comparison three = compare_separate({load("few_runs.json"), load("few_runs.json")}, options_with(2.0));
    // Three against three can be split in C(6, 3) = 20 ways, so the smallest two-sided p is 2 / 20
    // = 0.1. That allows 90 % confidence at most, even if the sides were fully apart.
    EXPECT_EQ(three.cells[0].verdict, Verdict::inconclusive);
    EXPECT_FALSE(three.cells[0].interval.reaches_confidence);
    // Asserted before the first warning is read, since indexing an empty vector would be
    // undefined.
    ASSERT_FALSE(three.warnings.empty());
    EXPECT_NE(three.warnings[0].find("too few runs for a 95 % interval"), std::string::npos);
}

TEST(ReadLabelled, TakesALabelBeforeTheFileOrThePathAsLabel)
{
    EXPECT_EQ(read_labelled("old=" + fixtures + "/baseline.json").label, "old");
    EXPECT_EQ(read_labelled(fixtures + "/baseline.json").label, fixtures + "/baseline.json");
    // A label does not soften the check of the file behind it: the path after the equals sign must
    // still be readable.
    EXPECT_THROW(read_labelled("old=" + fixtures + "/absent.json"), Error);
}

// ---------------------------------------------------------------------------
// Within one summary

TEST(CompareWithin, PairsRunsByRoundNotByPosition)
{
    CompareOptions options = options_with(0.5);
    // Comparing by benchmark takes the two sides from one summary, with a as the baseline when
    // none is named. Both ran in the same rounds, so runs are matched by round number.
    options.by = "benchmark";
    Comparison comparison = compare_within(two_benchmarks(), options);
    EXPECT_TRUE(comparison.paired);
    ASSERT_EQ(comparison.cells.size(), 3u);

    const ComparedCell &slower = cell_of(comparison, "system dummy 640x480 16bpp none 100");
    EXPECT_EQ(slower.baseline, "a");
    EXPECT_EQ(slower.candidate, "b");
    EXPECT_EQ(slower.pairs, 11); // round 3 has only a's run
    // The true ratios lie between 0.9695 and 0.9705, at most 0.0005 from 0.97, so this tolerance
    // leaves only a little room.
    EXPECT_NEAR(slower.estimate, 0.97, 0.0006);
    // a's rate climbs from 1000 to 1110 fps over the rounds, 11 %, while the interval must fit
    // into 1 %. Taking each ratio within one round cancels the climb; setting the two sets of runs
    // against each other as a whole would not.
    EXPECT_GT(slower.interval.low, 0.965);
    EXPECT_LT(slower.interval.high, 0.975);
    EXPECT_EQ(slower.verdict, Verdict::slower);

    const ComparedCell &same = cell_of(comparison, "system dummy 640x480 16bpp none 200");
    EXPECT_EQ(same.pairs, 12);
    // Every ratio is 1: no difference to rank, so no interval and no verdict.
    EXPECT_EQ(same.verdict, Verdict::inconclusive);
    EXPECT_NE(same.reason.find("every pair is equal"), std::string::npos) << same.reason;
    EXPECT_EQ(cell_of(comparison, "system dummy 640x480 16bpp none 300").state, CellState::failed);
}

/*
 * compare --measure takes the measure's row and its direction: where less
 * is better a candidate with less of it is faster, and its ratio of
 * medians, estimate and interval are all baseline / candidate, below 1
 * worse, as for frame rates; its medians are shown to the row's decimals.
 */
TEST(CompareMeasure, ReadsEitherDirectionAsFrameRatesRead)
{
    struct Case {
        const char *measure;
        double baseline, candidate; // the cells' values, before a small per-round spread
        double ratio;
        Verdict verdict;
    };
    // The ratio column follows from the direction. For p99_ms it is 10 / (10 / 0.97) = 0.97, a
    // longer time and so slower; for user_s it is 1.0 / 0.5 = 2, half the time and so faster.
    // Dividing candidate by baseline, as for fps, would turn both verdicts round.
    for (Case c :
         {Case{"fps", 1000.0, 970.0, 0.97, Verdict::slower},
          Case{"p99_ms", 10.0, 10.0 / 0.97, 0.97, Verdict::slower}, Case{"user_s", 1.0, 0.5, 2.0, Verdict::faster},
          Case{"max_rss_kib", 2000.0, 2000.0, 1.0, Verdict::same}}) {
        LabelledSummary file;
        file.label = "ab";
        file.summary.path = "ab/summary.json";
        file.summary.schema_version = 3;
        file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
        // The phase shifts b's spread by one round against a's. Were both the same, the
        // max_rss_kib case would have twelve ratios of exactly 1, and such equal pairs give no
        // verdict instead of the same.
        for (auto [name, value, phase] : {std::tuple{"a", c.baseline, 0}, std::tuple{"b", c.candidate, 1}}) {
            std::vector<double> values, rates;
            std::vector<int> rounds;
            for (int round = 0; round < 12; ++round) {
                // Over twelve rounds the factors 0.9995, 1 and 1.0005 occur four times each. The
                // two middle values of the sorted list are then both the plain value, so the
                // median equals it and can be checked closely.
                values.push_back(value * (1.0 + 0.0005 * ((round + phase) % 3 - 1)));
                rates.push_back(500.0);
                rounds.push_back(round);
            }
            CellOutcome cell = summary_cell(name, "system", 100, rates, rounds);
            // The fps rates are equal on both sides, so a comparison that read them in place of
            // the chosen measure would miss the expected ratio. In the fps case itself this line
            // replaces them with the values under test.
            cell.measures[c.measure] = values;
            file.summary.cells.push_back(cell);
        }
        CompareOptions options = options_with(0.5);
        options.by = "benchmark";
        options.measure = c.measure;
        Comparison comparison = compare_within(file, options);
        ASSERT_EQ(comparison.cells.size(), 1u) << c.measure;
        const ComparedCell &cell = comparison.cells[0];
        ASSERT_TRUE(cell.has_ratio) << c.measure << ": " << cell.reason;
        EXPECT_NEAR(cell.ratio, c.ratio, 1e-9) << c.measure;
        // Looser than the check on the medians, because the estimate comes from the ratios of the
        // pairs. With the shifted spread these are off by +0.05 % in two rounds of three and by
        // -0.1 % in the third.
        EXPECT_NEAR(cell.estimate, c.ratio, 0.002 * c.ratio) << c.measure;
        // The small factor lets the two ends coincide up to rounding, while an interval with its
        // ends swapped still fails. Swapped ends are what inverting a ratio without exchanging low
        // and high would give.
        EXPECT_LT(cell.interval.low, cell.interval.high * (1.0 + 1e-12)) << c.measure;
        EXPECT_EQ(cell.verdict, c.verdict) << c.measure;
        EXPECT_NEAR(cell.baseline_median, c.baseline, 1e-9) << c.measure << ": the median of its own values";
        EXPECT_EQ(cell.baseline_runs, 12) << c.measure;
        // The table shows the medians to the row's decimals.
        std::string median = measure_text(c.baseline, find_measure(c.measure)->table_decimals);
        EXPECT_NE(comparison_table(comparison).find(" " + median + " "), std::string::npos)
            << c.measure << ": " << median << "\n"
            << comparison_table(comparison);
    }
}

TEST(CompareWithin, BaselineByNameAndRefusals)
{
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    options.baseline = "b";
    Comparison comparison = compare_within(two_benchmarks(), options);
    EXPECT_EQ(comparison.cells[0].baseline, "b");
    EXPECT_EQ(comparison.cells[0].candidate, "a");
    // With the sides exchanged the ratio is about 1 / 0.97 = 1.031, so the same runs now give
    // faster.
    EXPECT_EQ(comparison.cells[0].verdict, Verdict::faster);

    options.baseline = "c";
    // No benchmark is called c. A baseline that matches nothing is an error, not a comparison
    // without cells.
    EXPECT_THROW(compare_within(two_benchmarks(), options), Error);
    options.baseline = "";
    options.by = "runtime";
    EXPECT_THROW(compare_within(two_benchmarks(), options), Error); // one runtime only
}

// ---------------------------------------------------------------------------
// The gate and the status

TEST(Gate, FailsOnSlowdownsAndOnTheCandidatesBrokenCells)
{
    Comparison comparison = compare_separate({load("baseline.json"), load("other.json")}, options_with(2.0, 3.0));
    std::vector<std::string> failures = gate_failures(comparison, 10.0);
    std::string text;
    for (const std::string &failure : failures)
        text += failure + "\n";
    // One line for the slower cell, one for the failed cell and one for the missing cell. The zero
    // baseline and the inconclusive 16bpp cell add none, since the strict mode is not asked for.
    EXPECT_EQ(failures.size(), 3u) << text;
    EXPECT_NE(text.find("system dummy 640x480 8bpp none 1000 is slower by more than 10%"), std::string::npos);
    EXPECT_NE(text.find("system dummy 640x480 16bpp none 100 is failed"), std::string::npos);
    EXPECT_NE(text.find("system dummy 640x480 8bpp none 100 is missing"), std::string::npos);
    // A cell only the candidate has is no failure of it.
    EXPECT_EQ(text.find("sdl12-compat"), std::string::npos);
    // Beyond the slowdown only the broken cells remain.
    EXPECT_EQ(gate_failures(comparison, 25.0).size(), 2u);
}

// --fail-if-inconclusive: a cell the gate could not decide fails it too,
// naming the estimate and interval it had; without it such a cell passes.
TEST(Gate, InconclusiveCellsFailItOnlyWhenAsked)
{
    Comparison comparison = compare_separate({load("few_runs.json"), load("few_runs.json")}, options_with(2.0));
    ASSERT_EQ(comparison.cells[0].verdict, Verdict::inconclusive);
    // Counts by the wording, because the list may also hold lines about broken cells, which fail
    // the gate with or without the strict option.
    auto inconclusive_lines = [](const std::vector<std::string> &failures) {
        int count = 0;
        for (const std::string &failure : failures)
            count += failure.find(" is inconclusive: estimate ") != std::string::npos ? 1 : 0;
        return count;
    };
    // Called without the third argument, so undecided cells are let through. The same comparison
    // with true must then report at least one.
    EXPECT_EQ(inconclusive_lines(gate_failures(comparison, 50.0)), 0);
    std::vector<std::string> strict = gate_failures(comparison, 50.0, true);
    EXPECT_GE(inconclusive_lines(strict), 1);
    EXPECT_NE(strict.front().find("(too few runs for that confidence)"), std::string::npos) << strict.front();
    // A decided cell passes the strict gate.
    Comparison same = compare_separate({load("baseline.json"), load("baseline.json")}, options_with(2.0));
    std::vector<std::string> same_failures = gate_failures(same, 50.0, true);
    for (const ComparedCell &cell : same.cells) {
        // Undecided and uncompared cells are skipped because the strict gate may rightly list
        // them; the rest must not turn up in any line.
        if (cell.verdict == Verdict::inconclusive || cell.state != CellState::compared)
            continue;
        // Adding " is" to the configuration ends the number of sprites: "none 100 is" does not
        // occur in a line about "none 1000 is".
        for (const std::string &failure : same_failures)
            EXPECT_EQ(failure.find(cell.configuration + " is"), std::string::npos) << failure;
    }
}

// A machine that switched between two speeds during the sweep: compare
// says so in one line, with the remedy, though both sides ran alike.
TEST(CompareWithin, SaysWhenRunsFallInTwoClusters)
{
    LabelledSummary file;
    file.label = "ab";
    file.summary.path = "ab/summary.json";
    file.summary.version = 2;
    file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    // Six runs lie from 2010 to 2090 and four from 3080 to 3150, mixed over the rounds. The
    // medians of the two groups are (2040 + 2050) / 2 = 2045 and (3100 + 3120) / 2 = 3110, and
    // 3110 / 2045 = 1.52 gives the 52 % in the message.
    std::vector<double> runs = {2050, 2010, 3120, 2090, 3080, 2040, 3150, 2070, 2030, 3100};
    std::vector<int> rounds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Both benchmarks get the same runs, so each pair is equal and the warning cannot stem from a
    // difference between the sides.
    file.summary.cells = {summary_cell("a", "system", 100, runs, rounds),
                          summary_cell("b", "system", 100, runs, rounds)};
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    std::string warnings;
    for (const std::string &warning : compare_within(file, options).warnings)
        warnings += warning + "\n";
    EXPECT_NE(warnings.find("noisy machine: 1 cell(s) ran at two speeds, b: system dummy 640x480 16bpp none 100 "
                            "(baseline: 2 clusters, 6 runs near 2045 fps and 4 near 3110 fps (52 % apart)); more "
                            "runs help"),
              std::string::npos)
        << warnings;
}

TEST(Gate, IncompleteCandidateCellsFailIt)
{
    LabelledSummary file = two_benchmarks();
    // Index 4 is b's cell with 200 sprites. It keeps its full list of runs, so its status alone
    // takes it out of the comparison.
    file.summary.cells[4].status = CellStatus::incomplete;
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    Comparison comparison = compare_within(file, options);
    EXPECT_EQ(cell_of(comparison, "system dummy 640x480 16bpp none 200").state, CellState::incomplete);
    std::vector<std::string> failures = gate_failures(comparison, 50.0);
    // b at 200 sprites is incomplete and b at 300 failed. b at 100 is slower by 3 %, far from the
    // limit of 50 %, so it adds no line. The two lines come in the order of the cells.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("is incomplete"), std::string::npos);
    EXPECT_NE(failures[1].find("is failed"), std::string::npos);
}

TEST(RunCompare, StatusTwoWhenNothingCanBeComparedAndOneWhenTheGateFindsABreakage)
{
    TempDir dir;
    // Holds one configuration that the baseline has too, so the two cells do meet and the failure
    // is seen as the candidate's. The empty file has no cell at all, and there the baseline's
    // cells come out as missing.
    write_file(dir.file("all_failed.json"),
               R"({"schema": "spritebench-sweep-summary", "schema_version": 2, "context": {}, "cells": [
                   {"runtime": "system", "driver": "dummy", "width": 640, "height": 480, "depth": 8,
                    "flags": "none", "sprites": 1000, "status": "failed", "runs": [],
                    "failure": {"reason": "exit status 2"}}]})");
    write_file(dir.file("empty.json"),
               R"({"schema": "spritebench-sweep-summary", "schema_version": 2, "context": {}, "cells": []})");
    // The later cases differ in these options or in the candidate, so the status can be traced to
    // one of the two.
    CompareOptions gated = options_with(2.0, 3.0);
    gated.gate = true;
    gated.fail_if_slower_percent = 5.0;

    // Without the gate nothing to compare is status 2; with it, a candidate
    // that failed everywhere or holds nothing is a breakage, status 1.
    Printed failed = compare_files(options_with(2.0), {fixtures + "/baseline.json", dir.file("all_failed.json")});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("nothing could be compared"), std::string::npos);
    EXPECT_EQ(compare_files(options_with(2.0), {fixtures + "/baseline.json", dir.file("empty.json")}).status, 2);
    Printed gated_failed = compare_files(gated, {fixtures + "/baseline.json", dir.file("all_failed.json")});
    EXPECT_EQ(gated_failed.status, 1);
    EXPECT_NE(gated_failed.err.find("is failed: candidate failed: exit status 2"), std::string::npos)
        << gated_failed.err;
    Printed gated_empty = compare_files(gated, {fixtures + "/baseline.json", dir.file("empty.json")});
    EXPECT_EQ(gated_empty.status, 1);
    EXPECT_NE(gated_empty.err.find("is missing"), std::string::npos) << gated_empty.err;

    Printed broken = compare_files(gated, in_fixtures({"baseline.json", "other.json"}));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("16bpp none 100 is failed: candidate failed"), std::string::npos) << broken.err;
    // No slowdown and nothing broken is status 0, even though a drift of 3 % over a noise of 2 %
    // leaves no cell that can be called the same. Undecided cells do not raise the status here.
    EXPECT_EQ(compare_files(gated, in_fixtures({"baseline.json", "baseline.json"})).status, 0);
    // The same pair of files gave status 1 with the gate. Without it slower and failed cells are
    // only reported, and the command succeeds as long as something could be compared.
    EXPECT_EQ(compare_files(options_with(2.0), in_fixtures({"baseline.json", "other.json"})).status, 0);
}

// ---------------------------------------------------------------------------
// What is printed and written

TEST(RunCompare, PrintsStatesAsWordsAndWritesJsonAndMarkdown)
{
    TempDir dir;
    CompareOptions options = options_with(2.0, 3.0);
    options.json_path = dir.file("comparison.json");
    options.markdown_path = dir.file("comparison.md");
    // The labels old and new stand in for the long paths, so that the rows and warnings below can
    // be searched for them.
    Printed printed = compare_files(options,
                                    {"old=" + fixtures + "/baseline.json", "new=" + fixtures + "/other.json"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 8bpp none 100").find("missing (not in the candidate)"),
              std::string::npos)
        << printed.out;
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 16bpp none 100").find("failed"), std::string::npos);
    std::string slower = line_with(printed.out, "system dummy 640x480 8bpp none 1000");
    EXPECT_NE(slower.find("old"), std::string::npos);
    // The candidate's median of 80.0 over the baseline's 100.0, printed to three decimals.
    EXPECT_NE(slower.find("0.800"), std::string::npos) << slower;
    EXPECT_NE(slower.find("slower"), std::string::npos) << slower;
    EXPECT_NE(printed.out.find("Noise threshold: 2 % (given with --noise)"), std::string::npos) << printed.out;
    // Warnings go to the error stream, apart from the report, so output that is redirected to a
    // file holds the table alone.
    EXPECT_NE(printed.err.find("warning: old and new differ in machine"), std::string::npos) << printed.err;

    // The leading :: names the function of the global namespace directly, ahead of a read_file
    // that using namespace sweep might bring in.
    nlohmann::json json = nlohmann::json::parse(::read_file(dir.file("comparison.json")));
    EXPECT_EQ(json["noise_pct"], 2.0);
    EXPECT_EQ(json["mode"], "separate");
    EXPECT_TRUE(json["by"].is_null());
    EXPECT_EQ(json["files"][1]["label"], "new");
    ASSERT_EQ(json["cells"].size(), 6u);
    const nlohmann::json &cell = json["cells"][0];
    // Readers of the JSON may count on these keys. Where a value does not exist the key stays and
    // holds null, as with the ratio of the failed cell below.
    for (const char *key : {"configuration", "baseline", "candidate", "ratio", "ci_low", "ci_high", "p", "verdict",
                            "state", "reason", "baseline_median", "candidate_median", "runs"})
        EXPECT_TRUE(cell.contains(key)) << key;
    EXPECT_EQ(cell["verdict"], "slower");
    // The pair gives the number of runs of the baseline first and then that of the candidate.
    EXPECT_EQ(cell["runs"], (nlohmann::json{9, 9}));
    // Index 4 is the 16bpp cell with 100 sprites, whose candidate failed. A null keeps a missing
    // ratio apart from a ratio of 0.
    EXPECT_TRUE(json["cells"][4]["ratio"].is_null());
    EXPECT_EQ(json["cells"][4]["state"], "failed");

    std::string markdown = ::read_file(dir.file("comparison.md"));
    EXPECT_NE(markdown.find("| system dummy 640x480 8bpp none 1000 | old | new | 100.0 | 80.0 | 0.800 |"),
              std::string::npos)
        << markdown;
}

TEST(ReadSummary, RejectsMalformedAndForeignFiles)
{
    struct Case {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {"malformed.json", "not JSON"},
        {"foreign.json", "not a spritebench-sweep summary"},
        {"no-such-file.json", "cannot read"},
    };
    for (const Case &c : cases) {
        try {
            read_summary(fixtures + "/" + c.file);
            // Records the failure and goes on, so one accepted file does not hide the result of
            // the cases after it.
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(error.status(), 2);
        }
    }
}

// ---------------------------------------------------------------------------
// Hostile summaries: each is refused in one line that names the file and
// the key, and no library's own error text reaches the user.

namespace {

// The valid text that the cases below spoil in one place each. with() looks for literal pieces of
// it, so its spacing, key order and numbers are part of the tests. The benchmark of the first cell
// is listed first, so a piece that both cells share is changed in cells[0] by default.
const std::string sound_summary =
    R"({"schema": "spritebench-sweep-summary", "schema_version": 2, "context": {},
 "benchmarks": [{"name": "a"}, {"name": "b"}],
 "cells": [
  {"benchmark": "a", "runtime": "system", "driver": "dummy", "width": 640, "height": 480, "depth": 16,
   "flags": "none", "sprites": 100, "status": "ok", "runs": [100, 101, 99], "rounds": [0, 1, 2]},
  {"benchmark": "b", "runtime": "system", "driver": "dummy", "width": 640, "height": 480, "depth": 16,
   "flags": "none", "sprites": 100, "status": "ok", "runs": [90, 91, 92], "rounds": [0, 1, 2],
   "failure": null}]})";

// Returns a copy of the sound summary with one occurrence of from replaced, the first unless told
// otherwise; the shared constant stays as it is.
std::string with(const std::string &from, const std::string &to, int occurrence = 1)
{
    std::string text = sound_summary;
    size_t at = std::string::npos;
    // Each further search starts one character behind the last hit. A count of 0 leaves the
    // position unset and ends in the exception below.
    for (int i = 0; i < occurrence; ++i)
        at = text.find(from, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos)
        throw std::runtime_error("no " + from + " in the summary");
    return text.replace(at, from.size(), to);
}

} // namespace

TEST(ReadSummary, SoundSummaryOfTwoBenchmarksKeepsThemApart)
{
    TempDir dir;
    write_file(dir.file("sound.json"), sound_summary);
    SummaryFile summary = read_summary(dir.file("sound.json"));
    ASSERT_EQ(summary.cells.size(), 2u);
    // The benchmark leads the key. The two cells are alike in all other parts, so without it they
    // would count as one cell given twice.
    EXPECT_EQ(cell_key(summary.cells[0].cell), "a system dummy 640x480 16bpp none 100");
    EXPECT_EQ(summary.cells[1].rounds, (std::vector<int>{0, 1, 2}));
}

TEST(ReadSummary, RefusesHostileSummariesNamingTheFileAndTheKey)
{
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    // Two numbers are chosen to betray a cut to 32 bits: 4294967298 is 2^32 + 2 and 4294967312 is
    // 2^32 + 16, which would shrink to the valid version 2 and depth 16. In the case where cells
    // is 5, the old list moves under the key other, so the text stays valid JSON and the wrong
    // type is what gets refused.
    const Case cases[] = {
        // Duplicated cells, rounds, and benchmarks the summary does not list.
        {"a cell twice", with("\"b\", \"runtime\"", "\"a\", \"runtime\""),
         "cells[1] has the configuration of cells[0]"},
        {"one benchmark listed", with(", {\"name\": \"b\"}", ""), "cells[1].benchmark: \"b\" is not among"},
        {"a round twice", with("[0, 1, 2]", "[0, 1, 1]"), "cells[0].rounds[2]: round 1 appears twice"},
        {"rounds short", with("[0, 1, 2]", "[0, 1]"), "cells[0].rounds has 2 rounds for 3 runs"},
        // Loose types: only whole numbers in range and known words.
        {"version past 32 bits", with("\"schema_version\": 2", "\"schema_version\": 4294967298"),
         "schema_version: 4294967298 is not a whole number"},
        {"version as a float", with("\"schema_version\": 2", "\"schema_version\": 1e20"),
         "schema_version: 1e+20 is not a whole number"},
        {"version as a boolean", with("\"schema_version\": 2", "\"schema_version\": true"),
         "schema_version: true is not a whole number"},
        {"version missing", with("\"schema_version\": 2,", ""), "schema_version is missing"},
        {"huge width", with("\"width\": 640", "\"width\": 1e300"), "cells[0].width: 1e+300 is not a whole number"},
        {"fractional width", with("\"width\": 640", "\"width\": 640.9"),
         "cells[0].width: 640.9 is not a whole number"},
        {"width out of range", with("\"width\": 640", "\"width\": 0"), "cells[0].width: screen size \"0x480\""},
        {"depth past 32 bits", with("\"depth\": 16", "\"depth\": 4294967312"),
         "cells[0].depth: 4294967312 is not"},
        {"unknown status", with("\"status\": \"ok\"", "\"status\": \"exploded\""),
         "cells[0].status: \"exploded\" is not ok, failed or incomplete"},
        {"unknown flags", with("\"flags\": \"none\"", "\"flags\": \"turbo\""),
         "cells[0].flags: flag set \"turbo\""},
        {"unknown driver", with("\"driver\": \"dummy\"", "\"driver\": \"vga\""), "cells[0].driver: video driver"},
        {"runtime a number", with("\"runtime\": \"system\"", "\"runtime\": 5"),
         "cells[0].runtime: 5 is not a string"},
        {"empty runtime", with("\"runtime\": \"system\"", "\"runtime\": \"\""), "cells[0].runtime is empty"},
        {"sprites missing", with("\"sprites\": 100, ", ""), "cells[0].sprites is missing"},
        {"a run not a number", with("[100, 101, 99]", "[100, \"x\", 99]"), "cells[0].runs[1]: \"x\" is not"},
        {"a negative run", with("[100, 101, 99]", "[100, -1, 99]"), "cells[0].runs[1]: -1 is not"},
        {"cells not a list", with("\"cells\": [", "\"cells\": 5, \"other\": ["), "cells is not an array"},
        {"failure reason a number", with("\"failure\": null", "\"failure\": {\"reason\": 3}"),
         "cells[1].failure.reason: 3 is not a string"},
        {"benchmark name a number", with("{\"name\": \"a\"}", "{\"name\": 1}"), "benchmarks[0].name: 1 is not"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::string path = dir.file("hostile.json");
        // Written before each read, over the text of the previous case, so the path in the
        // expected message stays the same.
        write_file(path, c.text);
        try {
            read_summary(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error &error) {
            std::string message = error.what();
            // Searching backwards from position 0 can match at the very start alone, so this
            // demands the path and the words as a prefix.
            EXPECT_EQ(message.rfind(path + ": malformed summary: ", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
            // The JSON library puts this marker into its own exception texts; finding it would
            // mean that one was passed on unchanged.
            EXPECT_EQ(message.find("json.exception"), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(error.status(), 2);
        }
    }
}

// Every axis compares within one summary: the paired ones by round, the
// others as separate samples, and the output says which.
TEST(CompareWithin, AxesNotRunBackToBackCompareUnpaired)
{
    LabelledSummary file;
    file.label = "one";
    file.summary.path = "one/summary.json";
    file.summary.schema_version = 2;
    std::vector<double> runs, slower;
    std::vector<int> rounds;
    for (int round = 0; round < 12; ++round) {
        runs.push_back(1000.0 + round);
        slower.push_back(500.0 + round);
        rounds.push_back(round);
    }
    // Built like the other cell and then moved to a depth of 32, since summary_cell fixes the
    // depth at 16.
    CellOutcome deep = summary_cell("", "system", 100, slower, rounds);
    deep.cell.depth = 32;
    file.summary.cells = {summary_cell("", "system", 100, runs, rounds), deep};
    CompareOptions options = options_with(2.0);
    options.by = "depth";
    Comparison comparison = compare_within(file, options);
    EXPECT_FALSE(comparison.paired);
    EXPECT_TRUE(comparison.within_one_sweep);
    ASSERT_EQ(comparison.cells.size(), 1u);
    // The depth is left out of the configuration because it is what the two sides differ in. Were
    // it kept, the cells of depth 16 and 32 would have different keys and could not meet.
    EXPECT_EQ(comparison.cells[0].configuration, "system dummy 640x480 none 100");
    EXPECT_EQ(comparison.cells[0].baseline, "16");
    EXPECT_EQ(comparison.cells[0].candidate, "32");
    // The round numbers are the same on both sides, yet no pairs are formed: the axis decides
    // whether runs are paired, not the numbers.
    EXPECT_EQ(comparison.cells[0].pairs, 0);
    EXPECT_EQ(comparison.cells[0].verdict, Verdict::slower);
    EXPECT_NE(comparison_table(comparison).find("unpaired"), std::string::npos);
    // The JSON must name the same mode as the table, so that a reader of either knows how the
    // interval was made.
    EXPECT_EQ(comparison_json(comparison)["mode"], "unpaired");
}

// ---------------------------------------------------------------------------
// Runs at 0 fps, the minimums, and cells with no ratio

namespace {

// Runs of one cell in rounds 0, 1, ...
CellOutcome cell_with(const std::string &benchmark, std::vector<double> runs, const std::string &status = "ok")
{
    // Numbered from 0 without gaps, so two cells built here share the rounds up to the length of
    // the shorter one. An empty list of runs gives an empty list of rounds.
    std::vector<int> rounds(runs.size());
    for (size_t i = 0; i < rounds.size(); ++i)
        rounds[i] = static_cast<int>(i);
    return summary_cell(benchmark, "system", 100, runs, rounds, status);
}

// Two files made here hold the same configuration, so compare_separate matches their single cells
// whatever the labels are.
LabelledSummary one_cell_file(const std::string &label, std::vector<double> runs, const std::string &status = "ok")
{
    LabelledSummary file;
    file.label = label;
    file.summary.path = label + "/summary.json";
    file.summary.schema_version = 2;
    file.summary.cells = {cell_with("", runs, status)};
    return file;
}

// The cells passed in must carry the benchmark names a and b, as those are the two that the
// summary lists. a is the baseline as long as the options name no other.
LabelledSummary paired_file(const CellOutcome &a, const CellOutcome &b)
{
    LabelledSummary file;
    file.label = "ab";
    file.summary.path = "ab/summary.json";
    file.summary.schema_version = 2;
    file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    file.summary.cells = {a, b};
    return file;
}

// Twelve runs about 1000 fps, a few per mille apart.
std::vector<double> steady(double factor = 1.0)
{
    // 7 and 12 share no factor, so i * 7 % 12 takes each value from 0 to 11 once, in the order 0,
    // 7, 2, 9 and so on. The runs are therefore twelve distinct rates from 1000 to 1033, times the
    // factor, with no trend over the rounds.
    std::vector<double> runs;
    for (int i = 0; i < 12; ++i)
        runs.push_back(factor * (1000.0 + 3.0 * (i * 7 % 12)));
    return runs;
}

// Both kinds of comparison of a baseline's runs with a candidate's.
std::vector<ComparedCell> compared_both_ways(const std::vector<double> &baseline,
                                             const std::vector<double> &candidate)
{
    // The result holds the paired cell first and the separate one second. The paired form takes a
    // noise of 0.5 % and no drift; the separate form takes 3 % of both, as whole sweeps may drift
    // apart. Callers expect the same outcome of the two.
    CompareOptions paired = options_with(0.5);
    paired.by = "benchmark";
    return {compare_within(paired_file(cell_with("a", baseline), cell_with("b", candidate)), paired).cells.at(0),
            compare_separate({one_cell_file("a", baseline), one_cell_file("b", candidate)}, options_with(3.0, 3.0))
                .cells.at(0)};
}

} // namespace

// A run at 0 fps drew nothing: the slowest there is, not a missing run.
TEST(ZeroFps, ACandidateThatDrewNothingIsSlowerAndFailsTheGate)
{
    // The runs that did draw are 5 % faster than the baseline. If the zeros were dropped as
    // missing the candidate would come out faster, so the verdict slower shows that they are
    // counted.
    std::vector<double> half = steady(1.05);
    // Sets every second run to 0, six of the twelve.
    for (size_t i = 0; i < half.size(); i += 2)
        half[i] = 0.0;
    for (const std::vector<double> &candidate : {half, std::vector<double>(12, 0.0)}) {
        for (const ComparedCell &cell : compared_both_ways(steady(), candidate)) {
            EXPECT_TRUE(cell.has_ratio) << cell.reason;
            EXPECT_EQ(cell.verdict, Verdict::slower) << cell.reason;
            EXPECT_LT(cell.estimate, 0.5);
            // The gate needs no more than the cells, so a comparison of this one cell is enough,
            // and one failure means that this cell caused it.
            Comparison comparison;
            comparison.cells = {cell};
            EXPECT_EQ(gate_failures(comparison, 5.0).size(), 1u) << cell.reason;
        }
    }
    // One run of twelve at 0 fps is no evidence on its own, but is told of.
    std::vector<double> once = steady();
    once[3] = 0.0;
    Comparison comparison = compare_separate({one_cell_file("a", steady()), one_cell_file("b", once)},
                                             options_with(3.0, 3.0));
    EXPECT_NE(comparison.cells[0].verdict, Verdict::slower);
    EXPECT_NE(comparison.cells[0].reason.find("0 fps in 1 of 12 runs"), std::string::npos)
        << comparison.cells[0].reason;
    // The note on runs at 0 fps is expected as the last warning; others may stand before it.
    EXPECT_NE(comparison.warnings.back().find("runs at 0 fps"), std::string::npos);
}

// A baseline at 0 fps, or rates too far apart for a number, leave no
// finite ratio: no figures and no verdict, and the reason said.
TEST(NoRatio, UnboundedRatiosAreNoComparison)
{
    std::vector<double> half = steady();
    for (size_t i = 0; i < half.size(); i += 2)
        half[i] = 0.0;
    struct Case {
        std::vector<double> baseline, candidate;
        const char *reason;
    };
    // In the second case the rates are near 1e-302 and 1e308, both of which a double can hold.
    // Their ratio, near 1e610, is beyond its largest value of about 1.8e308.
    const Case cases[] = {
        {half, steady(), "the baseline ran at 0 fps in 6 of its 12 runs"},
        {steady(1e-305), steady(1e305), "too large for a number"},
    };
    for (const Case &c : cases) {
        for (const ComparedCell &cell : compared_both_ways(c.baseline, c.candidate)) {
            EXPECT_FALSE(cell.has_ratio);
            EXPECT_EQ(cell.verdict, Verdict::inconclusive);
            EXPECT_NE(cell.reason.find(c.reason), std::string::npos) << cell.reason;
            Comparison comparison;
            comparison.cells = {cell};
            const nlohmann::json json = comparison_json(comparison)["cells"][0];
            // JSON has no infinity, so figures that do not exist must be null, and one by one: a
            // p-value beside an absent ratio would suggest that a comparison was made.
            for (const char *key : {"ratio", "estimate", "ci_low", "ci_high", "p"})
                EXPECT_TRUE(json[key].is_null()) << key;
        }
    }
}

TEST(NoRatio, NoSharedRoundIsNoComparison)
{
    CellOutcome b = cell_with("b", steady(0.5));
    // Rounds 100 to 111 against 0 to 11 leave nothing to pair. The candidate runs at half the
    // rate, so pairing by position would have produced the verdict slower.
    for (int &round : b.rounds)
        round += 100;
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    Comparison comparison = compare_within(paired_file(cell_with("a", steady()), b), options);
    const ComparedCell &cell = comparison.cells.at(0);
    EXPECT_FALSE(cell.has_ratio);
    EXPECT_EQ(cell.pairs, 0);
    EXPECT_EQ(cell.verdict, Verdict::inconclusive);
    EXPECT_NE(cell.reason.find("no round in common"), std::string::npos) << cell.reason;
    std::string row = line_with(comparison_table(comparison), "system dummy 640x480 16bpp none 100");
    // A row with 1.000 would read as no change, which is a finding, where in truth nothing was
    // compared.
    EXPECT_EQ(row.find("1.000"), std::string::npos) << row;
    EXPECT_NE(row.find("no comparison"), std::string::npos) << row;
}

// Few runs reach an interval whenever the exact distribution can: 3 runs
// 22 % slower against 10 are slower and fail the gate; 3 against 3 (at most
// 90 %) stay inconclusive, name the coverage they reach and pass it.
TEST(Minimums, FewRunsAreJudgedWhereTheirIntervalReaches)
{
    struct Case {
        int baseline, candidate;
        Verdict verdict;
        const char *reason;
    };
    // The most that n against m runs can reach is 1 - 2 / C(n + m, n). For 1 against 40 that is 1
    // - 2 / 41 = 95.1 %, just enough; for 2 against 7 it is 1 - 2 / 36 = 94.4 %, just short; for
    // 10 against 3 it is 1 - 2 / 286 = 99.3 %.
    const Case cases[] = {
        {10, 3, Verdict::slower, ""},
        {3, 10, Verdict::slower, ""},
        {1, 40, Verdict::slower, ""},
        {3, 3, Verdict::inconclusive, "3 against 3 reach 90.0 % at most"},
        {2, 7, Verdict::inconclusive, "2 against 7 reach 94.4 % at most"},
    };
    for (const Case &c : cases) {
        // The two sides never overlap: the baseline starts at 1000, and the largest candidate run,
        // with 40 of them, is 780 + 78 = 858. The number of runs is then what decides whether the
        // interval reaches 95 %.
        std::vector<double> baseline, candidate;
        for (int i = 0; i < c.baseline; ++i)
            baseline.push_back(1000.0 + 3.0 * i);
        for (int i = 0; i < c.candidate; ++i)
            candidate.push_back(780.0 + 2.0 * i);
        Comparison comparison = compare_separate({one_cell_file("a", baseline), one_cell_file("b", candidate)},
                                                 options_with(3.0, 3.0));
        const ComparedCell &cell = comparison.cells[0];
        EXPECT_EQ(cell.verdict, c.verdict) << c.baseline << " against " << c.candidate << ": " << cell.reason;
        EXPECT_NE(cell.reason.find(c.reason), std::string::npos) << cell.reason;
        // An undecided cell passes because the strict option is not given, although its runs are
        // more than 20 % slower.
        EXPECT_EQ(gate_failures(comparison, 5.0).size(), c.verdict == Verdict::slower ? 1u : 0u)
            << c.baseline << " against " << c.candidate;
    }
    // One pair, half as fast: an "interval" of one point, no gate failure.
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    Comparison one = compare_within(paired_file(cell_with("a", {1000.0}), cell_with("b", {500.0})), options);
    EXPECT_FALSE(one.cells[0].interval.reaches_confidence);
    EXPECT_TRUE(gate_failures(one, 5.0).empty());
    // The ends are withheld because one pair cannot carry the confidence, while the estimate of
    // 0.5 is still written for what it is worth.
    EXPECT_TRUE(comparison_json(one)["cells"][0]["ci_low"].is_null());
    EXPECT_NEAR(comparison_json(one)["cells"][0]["estimate"].get<double>(), 0.5, 1e-12);
}

TEST(Gate, ACandidateCellMarkedOkWithNoRunsFailsIt)
{
    Comparison comparison = compare_separate({one_cell_file("a", steady()), one_cell_file("b", {})},
                                             options_with(3.0, 3.0));
    // The status ok does not count without runs: the cell is treated as missing, so a candidate
    // cannot pass the gate by reporting an empty cell as good.
    EXPECT_EQ(comparison.cells[0].state, CellState::missing);
    std::vector<std::string> failures = gate_failures(comparison, 5.0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("no runs in the candidate's cell"), std::string::npos) << failures[0];
}

// ---------------------------------------------------------------------------
// Labels, options not used, and names from outside

TEST(RunCompare, OneLabelForTwoFilesIsRefusedAndAFileWithItselfWarned)
{
    TempDir dir;
    // The same content under another path. The refusal therefore comes from the label x standing
    // for two files, which could not be told apart in the output.
    write_file(dir.file("copy.json"), ::read_file(fixtures + "/baseline.json"));
    EXPECT_THROW(compare_files(options_with(2.0),
                               {"x=" + fixtures + "/baseline.json", "x=" + dir.file("copy.json")}),
                 Error);
    Printed itself = compare_files(options_with(2.0), in_fixtures({"baseline.json", "baseline.json"}));
    EXPECT_EQ(itself.status, 0);
    EXPECT_NE(itself.err.find("is given twice: it is compared with itself"), std::string::npos) << itself.err;
    // Different labels do not hide that both name one path. This is a warning and not an error, as
    // a comparison of a file with itself is still valid.
    Printed relabelled = compare_files(options_with(2.0),
                                       {"x=" + fixtures + "/baseline.json", "y=" + fixtures + "/baseline.json"});
    EXPECT_NE(relabelled.err.find("x and y are the same file"), std::string::npos) << relabelled.err;

    // --drift within one sweep by a paired axis is not used: said so.
    CompareOptions options = options_with(0.5, 3.0);
    // Pairing within a round already removes the drift between sweeps, so the 3 % given has
    // nothing to widen. The user is told of it, since the option would otherwise seem to have had
    // an effect.
    options.by = "benchmark";
    Comparison comparison = compare_within(two_benchmarks(), options);
    std::string warnings;
    for (const std::string &warning : comparison.warnings)
        warnings += warning + "\n";
    EXPECT_NE(warnings.find("--drift is not used with --by benchmark"), std::string::npos) << warnings;
}

TEST(RunCompare, NamesFromTheSummariesAreEscapedOnTheTerminalAndInMarkdown)
{
    LabelledSummary file = two_benchmarks();
    // Mixes an escape character, markup and a line break, so that one name tries both outputs.
    // Left raw, the escape could steer the terminal and the line break would split the table's
    // row.
    for (CellOutcome &cell : file.summary.cells)
        cell.cell.runtime = "sys\x1b[2J<b>&\ntem";
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    Comparison comparison = compare_within(file, options);
    std::string table = comparison_table(comparison);
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
    // Control characters are shown as \x and two hex digits. The markup stays as it is here, since
    // it means nothing to a terminal.
    EXPECT_NE(table.find("sys\\x1b[2J<b>&\\x0atem"), std::string::npos) << table;
    std::string markdown = comparison_markdown(comparison);
    EXPECT_EQ(markdown.find("<b>"), std::string::npos);
    // In Markdown the opening bracket and the ampersand are replaced. The closing bracket may
    // stay, for without an opening one it starts no tag.
    EXPECT_NE(markdown.find("&lt;b>&amp;"), std::string::npos) << markdown;
}

// With the defaults every verdict word can occur between separate sweeps;
// a drift at or above the threshold rules out the same, and says so.
TEST(CompareSeparate, TheSameIsWithinReachOfTheDefaults)
{
    CompareOptions defaults;
    Comparison comparison = compare_separate({one_cell_file("a", steady()), one_cell_file("b", steady(1.01))},
                                             defaults);
    EXPECT_EQ(comparison.cells[0].verdict, Verdict::same);
    EXPECT_EQ(comparison_table(comparison).find("no cell can be the same"), std::string::npos);

    // The candidate is 1 % faster. Widened by a drift of 3 % the upper end goes past 1.01 * 1.03 =
    // 1.040, outside the noise band of 3 %, so the same runs that were the same above are now
    // undecided.
    Comparison drifting = compare_separate({one_cell_file("a", steady()), one_cell_file("b", steady(1.01))},
                                           options_with(3.0, 3.0));
    EXPECT_EQ(drifting.cells[0].verdict, Verdict::inconclusive);
    EXPECT_NE(drifting.cells[0].reason.find("wider than the noise band of ±3 %"), std::string::npos)
        << drifting.cells[0].reason;
    EXPECT_NE(comparison_table(drifting).find("With the drift of 3 % at or above the noise threshold no cell can "
                                              "be the same."),
              std::string::npos);
}

/*
 * Cells that share their rounds' moments are not independent: nine cells
 * that each repeat one round-by-round pattern have, overall, the interval
 * of the pattern, not one narrowed by the root of nine. Paired within one
 * sweep it is the interval of the rounds' mean log ratios; between separate
 * sweeps that of the rounds' mean log rates, widened once by the drift of
 * a whole sweep (the default, or --drift when given).
 */
TEST(OverallLine, IsTakenOverTheRoundsTheCellsShare)
{
    // One factor per round, shared by all nine cells. Their logarithms are the reference from
    // which the expected overall interval is computed.
    const double pattern[] = {1.03, 1.02, 1.04, 0.99, 1.01, 1.03, 1.02, 1.0, 1.01};
    std::vector<double> logs;
    for (double factor : pattern)
        logs.push_back(std::log(factor));
    std::vector<int> rounds{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<CellOutcome> within, base_cells, candidate_cells;
    for (int c = 0; c < 9; ++c) {
        std::vector<double> base, candidate;
        for (size_t i = 0; i < 9; ++i) {
            // The cells differ in level, from 1000 to 9000 fps, but in round i the candidate is
            // pattern[i] times the baseline in each of them. The nine cells thus carry no more
            // information than one.
            base.push_back(1000.0 * (c + 1));
            candidate.push_back(1000.0 * (c + 1) * pattern[i]);
        }
        within.push_back(summary_cell("a", "system", 100 * (c + 1), base, rounds));
        within.push_back(summary_cell("b", "system", 100 * (c + 1), candidate, rounds));
        base_cells.push_back(summary_cell("", "system", 100 * (c + 1), base, rounds));
        candidate_cells.push_back(summary_cell("", "system", 100 * (c + 1), candidate, rounds));
    }
    LabelledSummary file;
    file.label = "ab";
    file.summary.path = "ab/summary.json";
    file.summary.schema_version = 2;
    file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    file.summary.cells = within;
    CompareOptions by_benchmark = options_with(0.5);
    by_benchmark.by = "benchmark";
    Comparison paired = compare_within(file, by_benchmark);
    ASSERT_EQ(paired.overall.size(), 1u);
    // Averaging nine equal log ratios per round gives back the logs of the pattern, so the overall
    // line must match the shift of these nine numbers.
    Shift rounds_shift = paired_shift(logs);
    const OverallLine &line = paired.overall[0];
    EXPECT_EQ(line.cells, 9);
    EXPECT_EQ(line.rounds, 9);
    EXPECT_NEAR(line.interval.low, std::exp(rounds_shift.low), 1e-12);
    EXPECT_NEAR(line.interval.high, std::exp(rounds_shift.high), 1e-12);
    EXPECT_NEAR(line.estimate, std::exp(rounds_shift.estimate), 1e-12);
    // Taking the cells as independent would make the interval about a third as wide, by the root
    // of nine.
    EXPECT_NEAR(line.interval.low, paired.cells[0].interval.low, 1e-12) << "as wide as one cell";

    auto separate_file = [](const char *label, std::vector<CellOutcome> cells) {
        LabelledSummary one;
        one.label = label;
        one.summary.path = std::string(label) + "/summary.json";
        one.summary.schema_version = 2;
        one.summary.cells = std::move(cells);
        return one;
    };
    std::vector<double> base_means, candidate_means;
    for (size_t i = 0; i < 9; ++i) {
        double sum = 0.0;
        for (int c = 0; c < 9; ++c)
            sum += std::log(1000.0 * (c + 1));
        base_means.push_back(sum / 9.0);
        // Multiplying all nine rates of a round by pattern[i] adds its logarithm to their mean
        // log, so the candidate's mean is the baseline's plus logs[i].
        candidate_means.push_back(sum / 9.0 + logs[i]);
    }
    Shift separate = separate_shift(base_means, candidate_means);
    // The first pass leaves drift_given false although the options hold a drift of 5 %. The
    // default must then be used, which shows that the flag and not the number decides.
    for (auto [given, drift] : {std::pair{false, default_sweep_drift_percent}, std::pair{true, 5.0}}) {
        CompareOptions options = options_with(10.0, 5.0);
        options.drift_given = given;
        const OverallLine apart =
            compare_separate({separate_file("a", base_cells), separate_file("b", candidate_cells)}, options)
                .overall.at(0);
        // The drift is applied once to the finished interval, dividing the low end and multiplying
        // the high end. At 5 % they become low / 1.05 and high * 1.05, and nine cells do not apply
        // it nine times.
        EXPECT_NEAR(apart.interval.low, std::exp(separate.low) / (1.0 + drift / 100.0), 1e-12) << drift;
        EXPECT_NEAR(apart.interval.high, std::exp(separate.high) * (1.0 + drift / 100.0), 1e-12) << drift;
        EXPECT_EQ(apart.drift_percent, drift);
    }
}

// --until's looks: half as many rounds again each time, each spending
// 0.2 / ((j + 3) (j + 4)), which never add up past 0.05; a summary that records
// a look has its cells' and overall intervals at that look's confidence,
// and the method says so.
TEST(Until, LooksSpendAtMostFivePercentAndCompareTakesTheLastOnesConfidence)
{
    struct Look {
        int rounds, next;
    };
    // Half as many again, rounded up: 3 rounds give 4.5 and so 5, 9 give 13.5 and so 14. Rounding
    // down would keep 1 at 1, and the looks would not move on.
    for (Look look : {Look{1, 2}, Look{2, 3}, Look{3, 5}, Look{5, 8}, Look{8, 12}, Look{9, 14}})
        EXPECT_EQ(next_look_round(look.rounds), look.next) << look.rounds;
    // Look 1 spends 0.2 / (4 * 5) = 0.01 and look 4 spends 0.2 / (7 * 8) = 0.2 / 56.
    EXPECT_DOUBLE_EQ(look_confidence(1), 0.99);
    EXPECT_DOUBLE_EQ(look_confidence(4), 1.0 - 0.2 / 56.0);
    // The sum telescopes, as 1 / ((j + 3) (j + 4)) is 1 / (j + 3) - 1 / (j + 4). After n looks 0.2
    // * (1/4 - 1 / (n + 4)) is spent, which nears 0.05 from below; at 100000 looks it is about
    // 0.049998.
    double spent = 0.0;
    for (int j = 1; j <= 100000; ++j)
        spent += 1.0 - look_confidence(j);
    EXPECT_LT(spent, 0.05);
    EXPECT_GT(spent, 0.0499);

    std::vector<double> a, b, ratios;
    std::vector<int> rounds;
    for (int i = 0; i < 14; ++i) {
        a.push_back(1000.0);
        // 5 and 14 share no factor, so i * 5 % 14 takes each value from 0 to 13 once. The ratios
        // are fourteen distinct steps from 0.97 to 1.022 in a mixed order.
        b.push_back(1000.0 * (0.97 + 0.004 * (i * 5 % 14)));
        ratios.push_back(std::log(b.back() / a.back()));
        rounds.push_back(i);
    }
    LabelledSummary file;
    file.label = "ab";
    file.summary.path = "ab/summary.json";
    file.summary.schema_version = 2;
    file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    file.summary.cells = {summary_cell("a", "system", 100, a, rounds),
                          summary_cell("b", "system", 100, b, rounds)};
    // Records five looks up to round 14 under --until 1, with the confidence of the fifth: 1 - 0.2
    // / (8 * 9) = 0.99722, the 99.72 % in the table's text below.
    file.summary.context.until = UntilFacts{1.0, 5, 14, look_confidence(5)};
    CompareOptions options = options_with(0.5);
    options.by = "benchmark";
    Comparison comparison = compare_within(file, options);
    Shift spent_shift = paired_shift(ratios, look_confidence(5));
    // Without this check the ends compared next might belong to a shift that has no valid interval
    // at this confidence.
    ASSERT_TRUE(spent_shift.reaches_confidence);
    EXPECT_NEAR(comparison.cells.at(0).interval.low, std::exp(spent_shift.low), 1e-12);
    EXPECT_NEAR(comparison.cells.at(0).interval.high, std::exp(spent_shift.high), 1e-12);
    // A higher confidence must push the low end further down. The check would catch a comparison
    // that ignored the recorded look and stayed at 95 %.
    EXPECT_LT(comparison.cells.at(0).interval.low, std::exp(paired_shift(ratios).low)) << "wider than 95 %";
    // With a single cell the overall line rests on the same ratios, so it must have the cell's own
    // interval.
    EXPECT_NEAR(comparison.overall.at(0).interval.low, std::exp(spent_shift.low), 1e-12);
    EXPECT_NE(comparison_table(comparison)
                  .find("--until 1 looked at the rounds as they came, 5 times up to round "
                        "14: its intervals are at 99.72 %"),
              std::string::npos)
        << comparison_table(comparison);
    EXPECT_NEAR(comparison_json(comparison)["confidence"].get<double>(), look_confidence(5), 1e-15);
}

// The overall line: one cell keeps its interval, two like cells narrow it
// by the root of two, a cell without an interval is left out but counted,
// and each candidate gets a line of its own.
TEST(OverallLine, GeometricMeanOfTheEstimatesWithTheirIntervals)
{
    // Builds a cell from its estimate and interval alone, without runs or rounds, so overall_lines
    // has to combine the intervals themselves. The last argument says whether the interval reaches
    // its confidence.
    auto cell = [](const char *candidate, double estimate, double low, double high, bool interval) {
        ComparedCell compared;
        compared.baseline = "base";
        compared.candidate = candidate;
        compared.has_ratio = true;
        compared.estimate = estimate;
        compared.interval = {low, high, interval};
        return compared;
    };
    std::vector<OverallLine> one = overall_lines({cell("a", 0.97, 0.96, 0.99, true)}, 0.5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].estimate, 0.97, 1e-12);
    EXPECT_NEAR(one[0].interval.low, 0.96, 1e-12);
    EXPECT_NEAR(one[0].interval.high, 0.99, 1e-12);
    // The upper end of 0.99 is below 0.995, the edge of a noise of 0.5 %, so the line is slower.
    EXPECT_EQ(one[0].verdict, Verdict::slower);

    std::vector<OverallLine> lines = overall_lines({cell("a", 0.9, 0.8, 1.0, true), cell("a", 1.0, 0.9, 1.1, true),
                                                    cell("a", 2.0, 0.5, 4.0, false),
                                                    cell("b", 1.0, 0.99, 1.01, true)},
                                                   0.5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].candidate, "a");
    // The third cell of a has no valid interval and stays out of the estimate, but of still counts
    // it. Included, it would raise the mean from 0.949 to (0.9 * 1.0 * 2.0)^(1/3) = 1.216.
    EXPECT_EQ(lines[0].cells, 2);
    EXPECT_EQ(lines[0].of, 3);
    EXPECT_NEAR(lines[0].estimate, std::sqrt(0.9), 1e-12);
    double mean = std::log(std::sqrt(0.9));
    // The lower half-widths in logs are 0.118 and 0.105. The root of their summed squares, 0.158,
    // halved for two cells, gives 0.079, and exp(-0.053 - 0.079) puts the low end at 0.877.
    double below =
        std::sqrt(std::pow(std::log(0.9) - std::log(0.8), 2) + std::pow(std::log(1.0) - std::log(0.9), 2)) / 2;
    EXPECT_NEAR(lines[0].interval.low, std::exp(mean - below), 1e-12);
    EXPECT_EQ(lines[0].verdict, Verdict::inconclusive);
    EXPECT_EQ(lines[1].candidate, "b");
    // The interval from 0.99 to 1.01 is centred on 1 but wider than a noise of 0.5 %, so it is
    // undecided and not the same.
    EXPECT_EQ(lines[1].verdict, Verdict::inconclusive);
    // A candidate without one usable cell still gets its line, with a count of 0, so it does not
    // vanish from the summary.
    EXPECT_EQ(overall_lines({cell("c", 1.0, 0.5, 2.0, false)}, 0.5)[0].cells, 0);
}
