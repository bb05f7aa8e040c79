// compare on counts: the ratio as a speed with the interval of the runs,
// the measure chosen over the table of measures, mixed summaries refused,
// set-ups that differ warned of, and the functions whose cost changed most.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sweep/calibrate/calibration.h"
#include "sweep/compare/gate.h"
#include "sweep/compare/matching.h"
#include "sweep/compare/comparison_output.h"
#include "sweep/judging/counted_judgement.h"
#include "sweep/compare/html_compare.h"
#include "sweep/error.h"
#include "sweep/model/measures.h"
#include "sweep/files.h"
#include "sweep/model/counted_cell.h"
#include "tests/support/history_support.h"
#include "tests/support/sweep_support.h"

namespace {

// Builds a successful counted cell from one cycle count per run. Instructions are derived as half
// the cycles, so no other counted measure exists unless a test adds it. The cell's configuration
// and its counted medians stay at their defaults: a test that pairs cells must set the first, and
// one that works with shares of a frame must set the second.
sweep::CellOutcome counted_cell(const std::vector<double> &cycles, std::vector<sweep::FunctionCost> profile = {})
{
    sweep::CellOutcome cell;
    cell.status = sweep::CellStatus::ok;
    cell.has_counted = true;
    // Same length as the cycles, so each run has a value in each measure, and constant, so a
    // comparison that wrongly picked fps would find no difference at all.
    cell.measures["fps"].assign(cycles.size(), 40.0); // the frame rates under callgrind, unused
    cell.measures["estimated_cycles"] = cycles;
    std::vector<double> instructions;
    for (double value : cycles)
        instructions.push_back(value / 2.0);
    // Halving keeps the ratios equal to those of the cycles but makes the medians tell the
    // measures apart: cycles {1000, 1000} give instructions {500, 500}, and a median of 500 proves
    // that the instructions were read.
    cell.measures["instructions"] = instructions;
    cell.counted.profile = std::move(profile);
    return cell;
}

// What makes a summary counted is the presence of the context's counted facts. With false they
// stay unset and the summary passes for a timed one; no cells are added either way.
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
    // The ratio is the baseline's cost over the candidate's, so it reads as a speed: above 1 the
    // candidate costs less. The bounds are the extreme ratios the single runs allow.
    double ratio, low, high;
    sweep::Verdict verdict; // at the default noise band
};

class CountedRatioCase : public testing::TestWithParam<RatioCase> {};

TEST_P(CountedRatioCase, SpeedRatioIntervalAndVerdict)
{
    const RatioCase &c = GetParam();
    // Both cells go through the same builder, so the measure named here is the only thing that
    // selects the cycles over the instructions and the frame rates stored beside them.
    sweep::CountedRatio ratio = sweep::counted_ratio(counted_cell(c.baseline), counted_cell(c.candidate),
                                                     "estimated_cycles");
    // Fatal on purpose: without a ratio the figures below would mean nothing.
    ASSERT_TRUE(ratio.has_ratio);
    EXPECT_NEAR(ratio.ratio, c.ratio, 1e-12);
    EXPECT_NEAR(ratio.interval.low, c.low, 1e-12);
    EXPECT_NEAR(ratio.interval.high, c.high, 1e-12);
    // The verdict is taken from the interval, not from the middle ratio. The cases bracket the
    // default band: 50 cycles in a million, 0.005 %, must fall inside it, and 2 in 1000, 0.2 %,
    // outside.
    EXPECT_EQ(sweep::verdict_for(ratio.interval, sweep::default_counted_noise_percent), c.verdict);
}

// In the last case the medians are 1005 on both sides, so the ratio is exactly 1, yet the runs
// span 1000/1005 = 0.995 to 1010/1005 = 1.005. That interval reaches past the band on both sides
// of 1, so neither same, faster nor slower can be claimed.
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
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // costs_0.2_percent_more has to become costs_0_2_percent_more before it is returned.
        std::string name = param.param.name;
        for (char &ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

TEST(CountedCompare, MeasureChosenOverTheTable)
{
    // An empty name asks for the default, which depends on the kind of summary given by the second
    // argument.
    EXPECT_EQ(sweep::compared_measure("", true), "estimated_cycles");
    EXPECT_EQ(sweep::compared_measure("", false), "fps");
    EXPECT_EQ(sweep::compared_measure("instructions", true), "instructions");
    // At this level fps on counted summaries is quietly replaced by the counted default. An
    // explicit --measure fps on the command line is refused instead, which
    // MeasureAskedForIsComparedOrRefused checks.
    EXPECT_EQ(sweep::compared_measure("fps", true), "estimated_cycles") << "compare's default stands for theirs";
    EXPECT_EQ(sweep::compared_measure("p99_ms", false), "p99_ms");
    // One refused combination of measure and kind of summary; the message is a fragment that the
    // error's text must contain, not the whole text.
    struct Refusal {
        const char *name;
        bool counted;
        const char *message;
    };
    // Three separate reasons to refuse: a name that is in no table, a counted measure asked of
    // timed summaries, and a timed measure asked of counted ones. Each must give its own message,
    // so one general refusal would not pass.
    for (const Refusal &refusal :
         {Refusal{"nonsense", true, "no such measure"}, Refusal{"instructions", false, "not counted"},
          Refusal{"p99_ms", true, "counted summaries compare on"}}) {
        try {
            // The result is dropped because only the throw matters. ADD_FAILURE on the next line
            // does not end the test, so the remaining refusals are still tried after one is
            // wrongly accepted.
            sweep::compared_measure(refusal.name, refusal.counted);
            ADD_FAILURE() << refusal.name << " accepted";
        } catch (const sweep::Error &error) {
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
        }
    }
}

TEST(CountedCompare, MixingCountedAndWallClockIsRefused)
{
    // The checks below take pointers to these two, so they have to live as long as the calls do.
    sweep::SummaryFile counted = file_of(true), timed = file_of(false);
    // Two of a kind pass whichever kind it is; only the mixture is an error.
    EXPECT_NO_THROW(sweep::check_one_kind({{"a", &counted}, {"b", &counted}}));
    EXPECT_NO_THROW(sweep::check_one_kind({{"a", &timed}, {"b", &timed}}));
    try {
        // The timed file comes first here, while the message is expected to name each file with
        // its own kind, so swapped labels would be noticed.
        sweep::check_one_kind({{"a.json", &timed}, {"b.json", &counted}});
        FAIL() << "accepted";
    } catch (const sweep::Error &error) {
        std::string text = error.what();
        EXPECT_NE(text.find("b.json counted"), std::string::npos) << text;
        EXPECT_NE(text.find("a.json timed"), std::string::npos) << text;
        // The message must stay on one line.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    // compare of separate summaries asks the same of its labelled files.
    sweep::LabelledSummary one{"one.json", timed}, other{"other.json", counted};
    try {
        // Default options are enough: the refusal has to come from the kinds of the summaries, not
        // from anything asked for.
        sweep::compare_separate({one, other}, sweep::CompareOptions());
        FAIL() << "compared";
    } catch (const sweep::Error &error) {
        EXPECT_NE(std::string(error.what()).find("other.json counted its runs under callgrind and one.json timed"),
                  std::string::npos)
            << error.what();
    }
}

// The functions whose own cost changed most, largest change first; one
// only on one side counts 0 on the other.
TEST(CountedCompare, FunctionsWhoseCostChangedMost)
{
    // The two numbers of each entry are the function's own cost and a second cost that is at least
    // as large. The 100 cycles of the cell need not agree with them, since the expectations below
    // rest on the profile alone.
    sweep::CellOutcome baseline = counted_cell({100}, {{"blit", "libSDL-1.2.so.0", 500, 600},
                                                       {"fill", "libSDL-1.2.so.0", 300, 300},
                                                       {"same", "spritebench", 10, 10}});
    sweep::CellOutcome candidate = counted_cell({100}, {{"convert", "libSDL2-2.0.so.0", 900, 900},
                                                        {"blit", "libSDL-1.2.so.0", 520, 620},
                                                        {"same", "spritebench", 10, 10}});
    // The changes are +900 for convert, -300 for fill, +20 for blit and 0 for same. Ordering goes
    // by size regardless of sign, so the drop in fill ranks above the small rise in blit.
    std::vector<sweep::FunctionChange> changes = sweep::function_changes(baseline, candidate, 3);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].function, "convert");
    // convert is missing from the baseline's profile, so its whole cost counts as a change from 0;
    // fill below is the mirror case.
    EXPECT_EQ(changes[0].baseline, 0.0);
    EXPECT_EQ(changes[1].function, "fill");
    EXPECT_EQ(changes[1].candidate, 0.0);
    EXPECT_EQ(changes[2].function, "blit");
    EXPECT_EQ(changes[2].candidate - changes[2].baseline, 20.0);
    // The last argument caps the list; with 1 only the largest change is left.
    EXPECT_EQ(sweep::function_changes(baseline, candidate, 1).size(), 1u);
}

// The SDL calls whose cost changed most between two runtimes, matched by
// name across their differently named libraries (each side's summed),
// largest change first; one called on one side only counts 0 on the other;
// the compare text and JSON list them with the calls on each side.
TEST(CountedCompare, SdlCallsWhoseCostChangedMostAcrossRuntimes)
{
    sweep::CellOutcome baseline = counted_cell({1000, 1000}), candidate = counted_cell({9000, 9000});
    // The two cells differ in nothing but the runtime, set on the next line. That is what lets
    // compare_within pair them further down when it compares by runtime.
    baseline.cell = candidate.cell = sweep::Cell{"system", "dummy", 640, 480, 8, 0, 100};
    candidate.cell.runtime = "sdl12-compat";
    // Each entry holds the function, its library, the number of calls and the cost. The library
    // names differ between the two sides, so matching on the library as well would leave no call
    // with a partner.
    baseline.counted.sdl_calls = {{"SDL_UpperBlit", "libSDL-1.2.so.0.11.4", 61, 272000},
                                  {"SDL_SetAlpha", "libSDL-1.2.so.0.11.4", 72, 4900},
                                  {"SDL_PollEvent", "libSDL-1.2.so.0.11.4", 1, 300},
                                  {"SDL_Delay", "libSDL-1.2.so.0.11.4", 1, 200}};
    // SDL_UpperBlit appears twice on this side. The probe library's row carries cost but 0 calls,
    // so adding the rows gives 300000 + 23000 = 323000 in cost without inflating the 61 calls.
    candidate.counted.sdl_calls = {{"SDL_Delay", "libSDL-1.2.so.1.2.60", 1, 2590000},
                                   {"SDL_UpperBlit", "libSDL-1.2.so.1.2.60", 61, 300000},
                                   {"SDL_UpperBlit", "libspritebench-probe.so", 0, 23000},
                                   {"SDL_PollEvent", "libSDL-1.2.so.1.2.60", 1, 300}};
    // Five are asked for but three come back: SDL_Delay at +2589800, SDL_UpperBlit at +51000 and
    // SDL_SetAlpha at -4900. SDL_PollEvent costs 300 on both sides, and an unchanged call is
    // dropped rather than used to fill the list.
    std::vector<sweep::SdlCallChange> changes = sweep::sdl_call_changes(baseline, candidate, 5);
    ASSERT_EQ(changes.size(), 3u) << "SDL_PollEvent cost the same";
    EXPECT_EQ(changes[0].function, "SDL_Delay");
    EXPECT_EQ(changes[0].candidate - changes[0].baseline, 2589800.0);
    EXPECT_EQ(changes[1].function, "SDL_UpperBlit");
    EXPECT_EQ(changes[1].candidate, 323000.0) << "both of its libraries";
    EXPECT_EQ(changes[1].baseline_calls, 61.0);
    EXPECT_EQ(changes[2].function, "SDL_SetAlpha");
    EXPECT_EQ(changes[2].candidate, 0.0);
    EXPECT_EQ(sweep::sdl_call_changes(baseline, candidate, 1).size(), 1u);

    // Both cells go into one summary, since compare_within looks for the two sides of a comparison
    // inside a single file.
    sweep::LabelledSummary within{"s.json", file_of(true)};
    within.summary.cells = {baseline, candidate};
    sweep::CompareOptions options;
    options.by = "runtime";
    sweep::Comparison comparison = sweep::compare_within(within, options);
    std::string text = sweep::comparison_table(comparison);
    EXPECT_NE(text.find("SDL calls of the program whose cost changed most"), std::string::npos) << text;
    // The exact spacing is part of the check: signed change, cost on each side, then the name with
    // its calls on each side.
    EXPECT_NE(text.find("+2589800.0           200.0 -> 2590000.0      SDL_Delay (1 -> 1 calls)"), std::string::npos)
        << text;
    nlohmann::json json = sweep::comparison_json(comparison);
    // The JSON list belongs to the compared cell, not to the comparison as a whole, and keeps the
    // order of the changes: the largest comes first.
    const nlohmann::json &listed = json.at("cells").at(0).at("sdl_call_changes");
    ASSERT_EQ(listed.size(), 3u) << json.dump();
    EXPECT_EQ(listed.at(0).at("function"), "SDL_Delay");
    EXPECT_EQ(listed.at(0).at("candidate_calls"), 1.0);
}

// The same program under two file names has the same functions: only
// what changed is listed, not every function of the program twice.
TEST(CountedCompare, TheProgramUnderAnotherNameHasTheSameFunctions)
{
    // advance_frame costs the same on both sides and differs only in the file that holds it,
    // whereas blit really changes, from 500 to 510.
    sweep::CellOutcome baseline = counted_cell({100}, {{"advance_frame", "spritebench", 50, 900},
                                                       {"blit", "libSDL-1.2.so.0", 500, 600}});
    sweep::CellOutcome candidate = counted_cell({100}, {{"advance_frame", "spritebench-new", 50, 900},
                                                        {"blit", "libSDL-1.2.so.0", 510, 610}});
    // Naming each side's program is what allows the match: a function in the baseline's program
    // can then be paired with the same function in the candidate's, although the file names
    // differ.
    baseline.counted.program = "spritebench";
    candidate.counted.program = "spritebench-new";
    std::vector<sweep::FunctionChange> changes = sweep::function_changes(baseline, candidate, 5);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].function, "blit");

    // Unknown programs (older summaries) keep the file names apart.
    baseline.counted.program = candidate.counted.program = "";
    // Without program names advance_frame becomes two functions, one falling from 50 to 0 and one
    // rising from 0 to 50. With the change in blit that makes three entries.
    EXPECT_EQ(sweep::function_changes(baseline, candidate, 5).size(), 3u);
}

// Separate counted summaries: the counted band, no drift, verdicts on
// counts and the gate on them.
TEST(CountedCompare, SeparateSummariesUseTheCountedBandAndGate)
{
    // Separate files, so the cells are matched across the two summaries; both need the counted
    // facts or the comparison is refused.
    sweep::LabelledSummary a{"a", file_of(true)}, b{"b", file_of(true)};
    sweep::CellOutcome slow = counted_cell({1002, 1002}), base = counted_cell({1000, 1000});
    // Equal configurations make the two cells a pair; left different, there would be nothing to
    // compare.
    slow.cell = base.cell = sweep::Cell{"system", "dummy", 640, 480, 16, 0, 1000};
    a.summary.cells = {base};
    b.summary.cells = {slow};
    sweep::CompareOptions options;
    // No measure and no band are given, so the expectations that follow show what counted
    // summaries choose by themselves.
    sweep::Comparison comparison = sweep::compare_separate({a, b}, options);
    EXPECT_TRUE(comparison.counted);
    EXPECT_EQ(comparison.measure, "estimated_cycles");
    EXPECT_EQ(comparison.noise_percent, sweep::default_counted_noise_percent);
    // Counts are compared without any allowance for drift between the two sweeps.
    EXPECT_EQ(comparison.drift_percent, 0.0);
    ASSERT_EQ(comparison.cells.size(), 1u);
    EXPECT_EQ(comparison.cells[0].verdict, sweep::Verdict::slower);
    // The candidate costs 2 in 1000, about 0.2 %, more. That exceeds a gate of 0.1 % and passes
    // one of 0.5 %, although the verdict is slower in both cases: the gate's limit is separate
    // from the noise band.
    EXPECT_EQ(sweep::gate_failures(comparison, 0.1, false).size(), 1u);
    EXPECT_EQ(sweep::gate_failures(comparison, 0.5, false).size(), 0u);

    // A side whose runs disagree did not do one work: inconclusive, said why.
    slow.counted.flagged = true;
    slow.counted.spread_percent = 0.2;
    // The vector holds copies, so changes made to slow after the first assignment reach the
    // comparison only by assigning it again.
    b.summary.cells = {slow};
    sweep::Comparison varied = sweep::compare_separate({a, b}, options);
    EXPECT_EQ(varied.cells[0].verdict, sweep::Verdict::inconclusive);
    EXPECT_NE(varied.cells[0].reason.find("candidate's runs differ by 0.2 %"), std::string::npos)
        << varied.cells[0].reason;

    // The measure now differs from the default while both sides hold the same cell, so the verdict
    // must be same and the median must be the instructions' 500, not the cycles' 1000.
    options.measure = "instructions";
    b.summary.cells = {base};
    sweep::Comparison same = sweep::compare_separate({a, b}, options);
    EXPECT_EQ(same.cells[0].verdict, sweep::Verdict::same);
    EXPECT_DOUBLE_EQ(same.cells[0].baseline_median, 500.0) << "the instructions' runs";
}

/*
 * Each counted measure is judged against its own band: a cell 0.2 % apart
 * is the same in l1_misses (band 0.5 %) and slower in data_reads (0.05 %),
 * and the noise line names the measure's band; ll_misses has none, so its
 * cells are shown with their ratio but not judged, unless --noise gives one.
 */
TEST(CountedCompare, EachMeasureIsJudgedAgainstItsOwnBand)
{
    // A band of 0.0 here stands for a measure without one, not for a band of no width.
    struct Case {
        const char *measure;
        double band;
        sweep::Verdict verdict;
        const char *noise_line;
    };
    const Case cases[] = {
        {"l1_misses", 0.5, sweep::Verdict::same, "Noise band: 0.5 % (the band of l1_misses, from A/A counts)"},
        {"data_reads", 0.05, sweep::Verdict::slower,
         "Noise band: 0.05 % (the band of data_reads, from A/A counts)"},
        {"ll_misses", 0.0, sweep::Verdict::inconclusive, "Noise band: none measured for ll_misses"},
    };
    for (const Case &c : cases) {
        // An exact comparison of doubles is right here, because the band is a constant looked up
        // by name and not a computed value.
        EXPECT_EQ(sweep::counted_noise_band(c.measure), c.band) << c.measure;
        sweep::LabelledSummary a{"a", file_of(true)}, b{"b", file_of(true)};
        sweep::CellOutcome base = counted_cell({1000, 1000}), slow = counted_cell({1002, 1002});
        // counted_cell fills only the frame rates, cycles and instructions, so the measure under
        // test has to be added by hand on both sides. The same 1000 against 1002 is used for each
        // measure, which leaves the band as the only cause of a different verdict.
        base.measures[c.measure] = {1000, 1000};
        slow.measures[c.measure] = {1002, 1002};
        base.cell = slow.cell = sweep::Cell{"system", "dummy", 640, 480, 16, 0, 1000};
        a.summary.cells = {base};
        b.summary.cells = {slow};
        sweep::CompareOptions options;
        // The ratio is 1000/1002 = 0.998, a difference of about 0.2 %. It lies inside the 0.5 % of
        // l1_misses and outside the 0.05 % of data_reads.
        options.measure = c.measure;
        sweep::Comparison comparison = sweep::compare_separate({a, b}, options);
        ASSERT_EQ(comparison.cells.size(), 1u);
        const sweep::ComparedCell &cell = comparison.cells[0];
        // The ratio must be there even for ll_misses: lacking a band withholds the judgement, not
        // the figure.
        EXPECT_TRUE(cell.has_ratio) << c.measure;
        EXPECT_EQ(cell.verdict, c.verdict) << c.measure << ": " << cell.reason;
        EXPECT_NE(sweep::comparison_table(comparison).find(c.noise_line), std::string::npos)
            << sweep::comparison_table(comparison);
        // The overall line has to follow the same rule as the cells, so a measure without a band
        // gets no overall verdict of same or slower either.
        EXPECT_EQ(comparison.overall.at(0).verdict, c.verdict) << c.measure;
        if (c.band == 0.0) {
            EXPECT_NE(cell.reason.find("not judged"), std::string::npos) << cell.reason;
            // The JSON gives null for the band, so that a reader cannot take a missing band for a
            // measured band of zero.
            EXPECT_TRUE(sweep::comparison_json(comparison)["noise_pct"].is_null());
            // A band asked for takes effect through both fields, the flag and the value. With 0.1
            // % the difference of 0.2 % can be judged after all and comes out as slower. The
            // options belong to this pass of the loop, so the next measure starts without them.
            options.noise_given = true;
            options.noise_percent = 0.1;
            EXPECT_EQ(sweep::compare_separate({a, b}, options).cells[0].verdict, sweep::Verdict::slower);
        }
    }
}

} // namespace

namespace {

// Takes the frames first and the warm-up second, the reverse of the order in CountedFacts:
// counting(10, 2) means 10 counted frames after 2 of warm-up. A virtual_fps of 0 stands for the
// real clock.
sweep::CountedFacts counting(std::uint64_t frames, std::uint64_t warmup = 0, std::string ll = "8388608,16,64",
                             int virtual_fps = 60)
{
    return sweep::CountedFacts{warmup, frames, 1, "32768,8,64", "32768,8,64", std::move(ll), virtual_fps};
}

// A counted sweep of one cell whose runs count `instructions` a frame.
std::string counted_sweep(const TempDir &dir, const std::string &name, double instructions,
                          const sweep::CountedFacts &facts)
{
    // Both runs count the same instructions, so the runs agree with each other and only the set-up
    // facts can give cause for a warning. The result is the path of the summary itself, ready to
    // be passed to compare.
    return write_test_summary(dir, name, {{1000, {70.0, 71.0}, "", {instructions, instructions}}},
                              "2026-01-01T00:00:00.000Z", {facts}) +
           "/summary.json";
}

// One candidate set-up, compared against a baseline that is always counting(10).
struct SetupCase {
    const char *name;
    sweep::CountedFacts candidate;
    const char *difference; // "" where the set-ups agree
};

// GoogleTest finds this overload by the type of its argument and prints the case by name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const SetupCase &c, std::ostream *out)
{
    *out << c.name;
}

class CountedSetups : public testing::TestWithParam<SetupCase> {};

} // namespace

// Counted sweeps of one program under different set-ups: compare warns,
// naming what differs, in the terminal and the JSON, and still compares.
TEST_P(CountedSetups, DifferencesAreWarnedOf)
{
    const SetupCase &c = GetParam();
    TempDir dir;
    std::string base = counted_sweep(dir, "base", 2e6, counting(10));
    // The candidate costs 0.1 % more instructions, so the two files are not identical even in the
    // case whose set-ups agree.
    std::string other = counted_sweep(dir, "other", 2e6 * 1.001, c.candidate);
    // The program runs inside the temporary directory, so the relative c.json lands there and goes
    // away with it.
    ProgramRun run = run_process({SWEEP_EXECUTABLE, "compare", base, other, "--json", "c.json"}, {}, dir.path);
    // A difference in set-up is a warning and not an error, so the comparison still has to finish
    // with status 0.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The array is flattened into one string, which lets a phrase be found without knowing which
    // warning holds it or how many there are.
    std::string warnings = nlohmann::json::parse(sweep::read_file(dir.file("c.json"))).at("warnings").dump();
    bool warned = run.err.find("counted under different set-ups") != std::string::npos;
    // Checked in both directions: a case with an empty difference fails if a warning appears, just
    // as the others fail if none does.
    EXPECT_EQ(warned, *c.difference != '\0') << run.err;
    if (warned) {
        EXPECT_NE(run.err.find(c.difference), std::string::npos) << run.err;
        EXPECT_NE(warnings.find(c.difference), std::string::npos) << warnings;
    }
}

// Each case after the first changes exactly one fact, so the phrase expected can only come from
// that fact. The baseline's value stands first, as in 10 against 100.
INSTANTIATE_TEST_SUITE_P(
    Table, CountedSetups,
    testing::Values(SetupCase{"same", counting(10), ""},
                    SetupCase{"frames", counting(100), "counted frames 10 against 100"},
                    SetupCase{"warm_up", counting(10, 2), "warm-up frames 0 against 2"},
                    SetupCase{"last_level_cache", counting(10, 0, "4194304,16,64"),
                              "LL cache 8388608,16,64 against 4194304,16,64"},
                    SetupCase{"clock", counting(10, 0, "8388608,16,64", 0),
                              "clock a virtual clock of 60 frames a second against the real clock"}),
    [](const testing::TestParamInfo<SetupCase> &test) { return std::string(test.param.name); });

// --measure names what is compared: fps on counted summaries (valgrind's
// frame rate) and "" are refused with the reason, and no --measure takes
// the counted default.
TEST(CountedCompareRun, MeasureAskedForIsComparedOrRefused)
{
    TempDir dir;
    std::string base = counted_sweep(dir, "base", 2e6, counting(10));
    std::string other = counted_sweep(dir, "other", 2e6, counting(10));
    // The measure is a list of arguments, not a string, because leaving out the option and giving
    // it an empty value are different requests: {} adds nothing to the command line, while
    // {"--measure", ""} adds two arguments.
    struct Asked {
        std::vector<std::string> measure;
        int status;
        const char *says;
    };
    // The first two succeed with status 0 and must name the measure they compared; the last two
    // are refused with status 2 and must give the reason.
    for (const Asked &asked :
         {Asked{{}, 0, "estimated_cycles"}, Asked{{"--measure", "instructions"}, 0, "instructions"},
          Asked{{"--measure", "fps"}, 2, "--measure fps: these summaries are counted"},
          Asked{{"--measure", ""}, 2, "--measure: an empty value names nothing"}}) {
        std::vector<std::string> argv = {SWEEP_EXECUTABLE, "compare", base, other};
        argv.insert(argv.end(), asked.measure.begin(), asked.measure.end());
        ProgramRun run = run_process(argv, {}, dir.path);
        // Set before the expectations, so that a failure in either of them says which request it
        // belongs to.
        SCOPED_TRACE(asked.says);
        EXPECT_EQ(run.exit_status, asked.status) << run.err;
        // Both streams are searched together, so the check does not depend on whether the text is
        // part of the report or of an error.
        EXPECT_NE((run.out + run.err).find(asked.says), std::string::npos) << run.out << run.err;
    }
}

// Within one counted summary, a comparison along an axis that runs other
// code (runtime, depth, image) says it is the model's answer; one along the
// sprites, the same code doing more work, does not.
TEST(CountedCompare, AcrossCodePathsTheCountIsCalledTheModelsAnswer)
{
    struct Case {
        const char *by;
        bool warned;
    };
    // Changing the runtime or the depth makes different code run, and a count then compares
    // instruction mixes that the cost model weighs by its fixed prices. More sprites repeat the
    // same code, so the caveat would be out of place.
    for (const Case &c : {Case{"runtime", true}, Case{"depth", true}, Case{"sprites", false}}) {
        sweep::LabelledSummary file{"s", file_of(true)};
        file.summary.cells = {counted_cell({1000, 1000}), counted_cell({1500, 1500}), counted_cell({900, 900}),
                              counted_cell({1400, 1400})};
        file.summary.cells[0].cell = sweep::Cell{"system", "dummy", 640, 480, 8, 0, 100};
        file.summary.cells[1].cell = sweep::Cell{"sdl12-compat", "dummy", 640, 480, 8, 0, 100};
        file.summary.cells[2].cell = sweep::Cell{"system", "dummy", 640, 480, 32, 0, 1000};
        file.summary.cells[3].cell = sweep::Cell{"sdl12-compat", "dummy", 640, 480, 32, 0, 1000};
        sweep::CompareOptions options;
        options.by = c.by;
        sweep::Comparison comparison = sweep::compare_within(file, options);
        bool warned = false;
        // Other warnings may be present, so the whole list is searched for this phrase instead of
        // expecting a certain number of entries.
        for (const std::string &warning : comparison.warnings)
            warned = warned || warning.find("the cost model's answer, not the machine's") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.by;
    }
}

namespace {

// A counted cell of frames of 1000 estimated cycles with these SDL calls,
// sampled natively too when given native shares.
sweep::CellOutcome cell_with_calls(const std::string &runtime, const std::string &library,
                                   const std::vector<std::pair<const char *, double>> &counted,
                                   const std::vector<std::pair<const char *, double>> &native)
{
    // A frame is given 1000 estimated cycles so that shares turn into costs easily: a counted
    // share of 0.79 is stored as 790 cycles. Native shares are stored as they are, since sampling
    // yields shares directly.
    sweep::CellOutcome cell = counted_cell({1000, 1000});
    cell.cell = sweep::Cell{runtime, "dummy", 640, 480, 16, 0, 1000};
    // counted_cell fills the per-run values but not this median. It has to agree with the 1000
    // used below, or the shares worked out from the costs would not come back as the ones given.
    cell.counted.median.estimated_cycles = 1000.0;
    for (const auto &[function, share] : counted)
        cell.counted.sdl_calls.push_back({function, library, 1.0, 1000.0 * share});
    // An empty list means the cell was not sampled, which is different from a sampled cell in
    // which some call did not show up.
    cell.has_native_profile = !native.empty();
    for (const auto &[function, share] : native)
        cell.native_profile.sdl_calls.push_back({function, library, share});
    return cell;
}

} // namespace

// By runtime the calls go into two libraries and are matched by name; each
// side's counted and native shares stand together, on the terminal and the
// page, only where a side was sampled.
TEST(CountedCompare, SdlCallsCountedAndNativeSideBySide)
{
    sweep::LabelledSummary file{"s", file_of(true)};
    // The two runtimes overlap in SDL_UpperBlit only. SDL_FillRect belongs to the first alone,
    // SDL_UpdateRects and SDL_PollEvent to the second, and the second's native samples lack
    // SDL_PollEvent although it was counted.
    file.summary.cells = {
        cell_with_calls("system", "libSDL-1.2.so.0.11.4", {{"SDL_UpperBlit", 0.79}, {"SDL_FillRect", 0.19}},
                        {{"SDL_UpperBlit", 0.81}, {"SDL_FillRect", 0.16}}),
        cell_with_calls("sdl12-compat", "libSDL-1.2.so.1.2.60",
                        {{"SDL_UpdateRects", 0.553}, {"SDL_UpperBlit", 0.36}, {"SDL_PollEvent", 0.081}},
                        {{"SDL_UpdateRects", 0.6}, {"SDL_UpperBlit", 0.37}})};
    sweep::CompareOptions options;
    options.by = "runtime";
    sweep::Comparison comparison = sweep::compare_within(file, options);
    ASSERT_EQ(comparison.cells.size(), 1u);
    const std::vector<sweep::SdlCallShares> &calls = comparison.cells[0].sdl_calls;
    // The list is the union of the names on both sides: one shared and three found on one side
    // only.
    ASSERT_EQ(calls.size(), 4u);
    // The order expected fits the largest share on either side: 0.81 for SDL_UpperBlit, 0.6 for
    // SDL_UpdateRects, 0.19 for SDL_FillRect and 0.081 for SDL_PollEvent.
    EXPECT_EQ(calls[0].function, "SDL_UpperBlit");
    EXPECT_DOUBLE_EQ(*calls[0].baseline_counted, 0.79);
    EXPECT_DOUBLE_EQ(*calls[0].candidate_counted, 0.36);
    EXPECT_DOUBLE_EQ(*calls[0].baseline_native, 0.81);
    EXPECT_DOUBLE_EQ(*calls[0].candidate_native, 0.37);
    EXPECT_EQ(calls[1].function, "SDL_UpdateRects");
    // A call the side never made has no value at all rather than a share of 0, and the table
    // prints it as a dash.
    EXPECT_FALSE(calls[1].baseline_counted);
    EXPECT_EQ(calls[3].function, "SDL_PollEvent");
    // Here the candidate was sampled and the call was counted, yet the samples do not contain it;
    // that too is an absent value and not zero.
    EXPECT_FALSE(calls[3].candidate_native);

    std::string text = sweep::comparison_table(comparison);
    EXPECT_NE(text.find("  SDL_UpperBlit      counted  79.0 % -> 36.0 %   native  81.0 % -> 37.0 %\n"),
              std::string::npos)
        << text;
    // The row keeps its columns even where three of its four figures are missing, so the dashes
    // are padded like numbers.
    EXPECT_NE(text.find("  SDL_PollEvent      counted       - -> 8.1 %    native       - -> -\n"),
              std::string::npos)
        << text;
    EXPECT_NE(sweep::comparison_page(comparison).find("id=\"sdl-calls-table\""), std::string::npos);

    // Counts alone say nothing new beside the functions that changed.
    for (sweep::CellOutcome &cell : file.summary.cells)
        cell.has_native_profile = false;
    // The earlier result does not follow changes to the summary, so it is computed again. The
    // native shares are still stored in the cells; only the flag was cleared, and that must be
    // enough to drop the section from both the terminal and the page.
    comparison = sweep::compare_within(file, options);
    EXPECT_EQ(sweep::comparison_table(comparison).find("SDL calls' shares"), std::string::npos);
    EXPECT_EQ(sweep::comparison_page(comparison).find("id=\"sdl-calls-table\""), std::string::npos);
}

namespace {

// A counted cell whose frames cost `a` estimated cycles in libA.so and `b`
// in libB.so.
sweep::CellOutcome cell_in_libraries(const sweep::Cell &at, double a, double b)
{
    // The runs, the median and the two libraries all describe the same a + b cycles, so the fixed
    // formula's total and the model's sum over libraries price the same work.
    sweep::CellOutcome cell = counted_cell({a + b, a + b});
    cell.cell = at;
    cell.counted.median.estimated_cycles = a + b;
    cell.counted.libraries = {{"libA.so", a}, {"libB.so", b}};
    return cell;
}

// One axis, with or without a model. The two ratios are baseline over candidate and are read only
// where shown is true, so the other cases carry zeros.
struct ModelledCase {
    const char *by;
    bool with_model;
    bool shown;
    double ratio, fixed_ratio; // of the first compared cell, where shown
};

// Names the case by its axis and model in a failure, in place of the bytes of the struct.
void PrintTo(const ModelledCase &c, std::ostream *out)
{
    *out << c.by << (c.with_model ? " with a model" : " without a model");
}

class ModelledRatios : public testing::TestWithParam<ModelledCase> {};

} // namespace

/*
 * A summary priced by a fitted model (1 ns a cycle of libA.so, 4 ns of the
 * rest): compared along an axis that runs other code, each cell shows the
 * model's ratio beside the fixed formula's, on the terminal, in Markdown,
 * JSON and the page, with the model's name and measured error; along the
 * sprites, or with no model, nothing. The verdicts are the count's either
 * way.
 */
TEST_P(ModelledRatios, BesideTheFixedFormulaAcrossCodePathsOnly)
{
    const ModelledCase &c = GetParam();
    sweep::LabelledSummary file{"s", file_of(true)};
    // system's frames: 600 + 400 cycles, 0.6 + 1.6 µs; sdl12-compat's: 300 +
    // 1200 cycles, 0.3 + 4.8 µs; at 32 bpp each library's cost doubles in
    // system, libA's alone in sdl12-compat (0.6 + 4.8 µs); 2000 sprites add 10 %.
    for (int sprites : {1000, 2000}) {
        // The factor applies to both libraries alike, so it cancels out of each ratio between
        // cells with the same sprite count. The ratios by runtime and by depth are therefore the
        // same for 1000 and 2000 sprites.
        double more = sprites == 1000 ? 1.0 : 1.1;
        file.summary.cells.push_back(
            cell_in_libraries(sweep::Cell{"system", "dummy", 640, 480, 8, 0, sprites}, 600 * more, 400 * more));
        file.summary.cells.push_back(
            cell_in_libraries(sweep::Cell{"sdl12-compat", "dummy", 640, 480, 8, 0, sprites}, 300 * more,
                              1200 * more));
        // 1.2 + 3.2 = 4.4 µs, exactly twice the 2.2 µs at 8 bpp. By depth the model and the fixed
        // formula thus both give 0.5 for this runtime, while by runtime they part: 2.2/5.1 = 0.431
        // against 1000/1500 = 0.667.
        file.summary.cells.push_back(
            cell_in_libraries(sweep::Cell{"system", "dummy", 640, 480, 32, 0, sprites}, 1200 * more, 800 * more));
        file.summary.cells.push_back(
            cell_in_libraries(sweep::Cell{"sdl12-compat", "dummy", 640, 480, 32, 0, sprites}, 600 * more,
                              1200 * more));
    }
    sweep::CompareOptions options;
    options.by = c.by;
    // The verdicts are collected before a model is attached to the summary, as the reference for
    // those taken afterwards.
    std::vector<sweep::Verdict> unpriced;
    for (const sweep::ComparedCell &cell : sweep::compare_within(file, options).cells)
        unpriced.push_back(cell.verdict);
    // The prices are in seconds a cycle and stand in the order of the terms, 1e-9 for libA.so and
    // 4e-9 for what is left over. The four errors after them are the model's rms and worst, then
    // the fixed formula's rms and worst.
    if (c.with_model)
        file.summary.context.counted->cost_model = sweep::CostModelFacts{"per_library",
                                                                         "cal.json",
                                                                         "2027-01-02T08:00:00.000Z",
                                                                         "host",
                                                                         {"library:libA.so", "library:*"},
                                                                         {1e-9, 4e-9},
                                                                         30.4,
                                                                         185.4,
                                                                         50.6,
                                                                         261.9};
    sweep::Comparison comparison = sweep::compare_within(file, options);
    // Eight cells make four pairs along each of the axes, as each axis has two values here.
    ASSERT_EQ(comparison.cells.size(), 4u);
    std::vector<sweep::Verdict> verdicts;
    for (const sweep::ComparedCell &cell : comparison.cells) {
        verdicts.push_back(cell.verdict);
        EXPECT_EQ(cell.modelled.has_value(), c.shown) << cell.configuration;
    }
    // Attaching a model may add figures but must not move a verdict, whichever axis is compared.
    EXPECT_EQ(verdicts, unpriced);
    std::string text = sweep::comparison_table(comparison);
    std::string markdown = sweep::comparison_markdown(comparison);
    std::string page = sweep::comparison_page(comparison);
    nlohmann::json json = sweep::comparison_json(comparison);
    // The full sentence is looked for in the text and the Markdown, so the order of the errors is
    // checked too: a mix-up of rms and worst would not match.
    const char *heading = "Native time a frame by the cost model per_library (fitted 2027-01-02T08:00:00.000Z on "
                          "host from cal.json; its leave-one-out error over the calibration's pairs of cells "
                          "30.4 % rms, 185.4 % at worst, the fixed formula's 50.6 % and 261.9 %)";
    EXPECT_EQ(text.find(heading) != std::string::npos, c.shown) << text;
    EXPECT_EQ(markdown.find(heading) != std::string::npos, c.shown) << markdown;
    EXPECT_EQ(page.find("id=\"cost-model-table\"") != std::string::npos, c.shown);
    EXPECT_EQ(json.at("cost_model").is_null(), !c.shown);
    // The key has to exist in either case; where no model's ratio is shown it holds null instead
    // of being left out.
    const nlohmann::json &first = json.at("cells").at(0).at("modelled");
    if (!c.shown) {
        EXPECT_TRUE(first.is_null()) << first;
        // The rest reads the model's ratio, which is empty for these cases, so the test has to end
        // here.
        return;
    }
    const sweep::ModelledRatio &modelled = *comparison.cells[0].modelled;
    EXPECT_NEAR(modelled.ratio, c.ratio, 1e-12);
    EXPECT_NEAR(modelled.fixed_ratio, c.fixed_ratio, 1e-12);
    EXPECT_NEAR(first.at("ratio").get<double>(), c.ratio, 1e-12);
    EXPECT_NEAR(first.at("fixed_ratio").get<double>(), c.fixed_ratio, 1e-12);
    // The first compared cell has system at 8 bpp with 1000 sprites as its baseline on both axes
    // that get this far, hence the same 0.6 + 1.6 = 2.2 µs.
    EXPECT_NEAR(first.at("baseline_us").get<double>(), 2.2, 1e-9);
    EXPECT_EQ(json.at("cost_model").at("worst_pct"), 185.4);
    // The row is cut off before the candidate's time, which depends on the axis; the Markdown
    // check below covers it with 5.1 or 4.4.
    std::string row = fmt::format("per_library {:.5f} (2.2 -> ", c.ratio);
    EXPECT_NE(text.find(row), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("fixed formula {:.5f}\n", c.fixed_ratio)), std::string::npos) << text;
    // The axis is a C string, so it is compared as a std::string; comparing the pointers would say
    // nothing about the text.
    EXPECT_NE(markdown.find(fmt::format("| 2.2 | {} | {:.5f} | {:.5f} |",
                                        c.by == std::string("runtime") ? "5.1" : "4.4", c.ratio, c.fixed_ratio)),
              std::string::npos)
        << markdown;
    // The caveat about other code paths must also point to the model's ratio and quote its error,
    // so the second figure is not read as exact.
    bool warned = false;
    for (const std::string &warning : comparison.warnings)
        warned = warned || warning.find("the fitted model per_library's ratio is shown beside it, itself off by "
                                        "30.4 % rms and 185.4 % at worst") != std::string::npos;
    EXPECT_TRUE(warned);
}

// The ratios are written as the divisions they come from: 2.2 over 5.1 µs by runtime and 2.2 over
// 4.4 µs by depth, beside the plain cycle totals.
INSTANTIATE_TEST_SUITE_P(Table, ModelledRatios,
                         testing::Values(ModelledCase{"runtime", true, true, 2.2 / 5.1, 1000.0 / 1500.0},
                                         ModelledCase{"depth", true, true, 2.2 / 4.4, 1000.0 / 2000.0},
                                         ModelledCase{"sprites", true, false, 0.0, 0.0},
                                         ModelledCase{"runtime", false, false, 0.0, 0.0}),
                         [](const testing::TestParamInfo<ModelledCase> &test) {
                             // The runtime appears twice in the table, so the suffix is needed to
                             // keep the names unique, which GoogleTest demands.
                             return std::string(test.param.by) + (test.param.with_model ? "_priced" : "_unpriced");
                         });

/*
 * A real counted sweep of two depths and two sprite counts, priced by a
 * calibration's model of 1 ns an instruction and 20 ns a mispredicted
 * branch: compare by depth gives each cell the model's native µs and ratio
 * beside the fixed formula's, in the terminal, JSON, Markdown and the page,
 * the figures those of the summary's counts; by sprites, none; and the
 * verdicts are those of the same summary without the model.
 */
TEST(CountedModelCompareRun, ByDepthTheModelsRatioStandsBesideTheCount)
{
    // The sweep below runs the real benchmark under valgrind, so it is skipped where that cannot
    // work instead of being reported as a failure.
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    sweep::Calibration calibration;
    calibration.version = "0";
    calibration.date = "2027-01-02T08:00:00.000Z";
    calibration.machine.hostname = "calibrated-host";
    // The prices are in seconds and follow the order of the terms: 1e-9 for an instruction and
    // 2e-8 for a mispredicted branch.
    calibration.model = {"per_library", {"instructions", "mispredicts"}, {1e-9, 2e-8}};
    // Here the worst error comes first and the rms second, the reverse of CostModelFacts. The
    // heading expected below, 12.5 % rms and 40.0 % at worst, depends on the two being carried
    // over correctly.
    calibration.model_error = {40.0, 12.5, 1};
    calibration.fixed_error = {90.0, 33.0, 2};
    write_file(dir.file("calibration.json"), sweep::calibration_json(calibration));
    // Two depths and two sprite counts with one runtime and one size give four cells, and the
    // calibration written above is passed to the sweep, not to compare, so the model reaches
    // compare through the summary.
    Sweep sweep = run_sweep(dir,
                            {"--counted", "--benchmark", BENCHMARK_EXECUTABLE, "--image", SPRITE_IMAGE, "-r",
                             "system", "-d", "8,32", "-n", "10,20", "-s", "64x48", "--frames", "2",
                             "--warmup-frames", "1", "--cost-model", dir.file("calibration.json")},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    std::string summary = dir.file("out/summary.json");
    std::map<std::string, double> microseconds, cycles; // by cell key
    for (const nlohmann::json &cell : sweep.summary.at("cells")) {
        const nlohmann::json &counted = cell.at("counted");
        // The expected time is worked out from the summary's own counts, with the prices turned
        // into microseconds: 2000000 instructions and 1000 mispredictions would give 2000 + 20 =
        // 2020 µs.
        microseconds[cell.at("key")] = 1e-3 * counted.at("instructions").get<double>() +
                                       2e-2 * counted.at("mispredicts").get<double>();
        cycles[cell.at("key")] = counted.at("estimated_cycles").get<double>();
    }
    // Four distinct keys are needed: two cells sharing a key would overwrite each other and spoil
    // the lookups below.
    ASSERT_EQ(microseconds.size(), 4u);

    // One run writes the JSON, Markdown and page as well as the terminal text, so all of them
    // describe the same comparison.
    ProgramRun by_depth = run_process({SWEEP_EXECUTABLE, "compare", summary, "--by", "depth", "--json", "c.json",
                                       "--markdown", "c.md", "--html", "c.html"},
                                      {}, dir.path);
    ASSERT_EQ(by_depth.exit_status, 0) << by_depth.err;
    // The heading names the calibration by the path given to the sweep, and the machine by the
    // calibration's host name, not by the host running the test.
    EXPECT_NE(by_depth.out.find(
                  "Native time a frame by the cost model per_library (fitted 2027-01-02T08:00:00.000Z "
                  "on calibrated-host from " +
                  dir.file("calibration.json") +
                  "; its leave-one-out error over the calibration's pairs of cells 12.5 % rms, 40.0 % "
                  "at worst, the fixed formula's 33.0 % and 90.0 %)"),
              std::string::npos)
        << by_depth.out;
    nlohmann::json json = nlohmann::json::parse(read_file(dir.file("c.json")));
    EXPECT_EQ(json.at("cost_model").at("machine"), "calibrated-host");
    ASSERT_EQ(json.at("cells").size(), 2u);
    std::string markdown = read_file(dir.file("c.md"));
    for (const nlohmann::json &cell : json.at("cells")) {
        // A compared cell's configuration leaves out the depth, being the axis compared, so the
        // sprite count is recovered from it to find the two cells behind the pair.
        std::string sprites = cell.at("configuration").get<std::string>() == "system dummy 64x48 none 10" ? "10"
                                                                                                          : "20";
        // These rebuild the keys used in the maps above. A key that did not match would be
        // inserted with 0 by the lookup and make the checks below fail.
        std::string base = "system dummy 64x48 8bpp none " + sprites,
                    other = "system dummy 64x48 32bpp none " + sprites;
        const nlohmann::json &modelled = cell.at("modelled");
        ASSERT_TRUE(modelled.is_object()) << cell.dump();
        EXPECT_NEAR(modelled.at("baseline_us").get<double>(), microseconds[base], 1e-9);
        EXPECT_NEAR(modelled.at("candidate_us").get<double>(), microseconds[other], 1e-9);
        // The lower depth is the baseline, so a ratio below 1 means that 32 bpp costs more.
        EXPECT_NEAR(modelled.at("ratio").get<double>(), microseconds[base] / microseconds[other], 1e-12);
        EXPECT_NEAR(modelled.at("fixed_ratio").get<double>(), cycles[base] / cycles[other], 1e-12);
        // The expected row is formatted from the computed values, so rounding is compared with
        // rounding; the line break at its end makes sure nothing follows the fixed formula's
        // ratio.
        EXPECT_NE(by_depth.out.find(fmt::format("per_library {:.5f} ({:.1f} -> {:.1f} µs), fixed formula {:.5f}\n",
                                                microseconds[base] / microseconds[other], microseconds[base],
                                                microseconds[other], cycles[base] / cycles[other])),
                  std::string::npos)
            << by_depth.out;
        EXPECT_NE(markdown.find(fmt::format("| {:.1f} | {:.1f} | {:.5f} | {:.5f} |", microseconds[base],
                                            microseconds[other], microseconds[base] / microseconds[other],
                                            cycles[base] / cycles[other])),
                  std::string::npos)
            << markdown;
    }
    EXPECT_NE(read_file(dir.file("c.html")).find("id=\"cost-model-table\""), std::string::npos);

    ProgramRun by_sprites =
        run_process({SWEEP_EXECUTABLE, "compare", summary, "--by", "sprites", "--json", "s.json"}, {}, dir.path);
    ASSERT_EQ(by_sprites.exit_status, 0) << by_sprites.err;
    // The same summary still holds the model, so its absence here is due to the axis alone.
    EXPECT_EQ(by_sprites.out.find("by the cost model"), std::string::npos) << by_sprites.out;
    nlohmann::json sprites = nlohmann::json::parse(read_file(dir.file("s.json")));
    EXPECT_TRUE(sprites.at("cost_model").is_null());
    for (const nlohmann::json &cell : sprites.at("cells"))
        EXPECT_TRUE(cell.at("modelled").is_null()) << cell.dump();

    // The same counts without the model: the same verdicts, by either axis.
    nlohmann::json unpriced = nlohmann::json::parse(read_file(summary));
    // Only the model is taken out and the counts stay as they were. If this key did not match,
    // erase would do nothing, and the comparison by depth would print the model's heading, which
    // the last check of the loop forbids.
    unpriced.at("context").at("counted").erase("cost_model");
    write_file(dir.file("unpriced.json"), unpriced.dump());
    // Pairs each axis with the result already obtained for it from the priced summary; the
    // pointers avoid copying the parsed documents.
    for (const auto &[by, priced] : {std::pair{"depth", &json}, std::pair{"sprites", &sprites}}) {
        ProgramRun plain = run_process({SWEEP_EXECUTABLE, "compare", dir.file("unpriced.json"), "--by", by,
                                        "--json", "u.json"},
                                       {}, dir.path);
        ASSERT_EQ(plain.exit_status, 0) << plain.err;
        nlohmann::json other = nlohmann::json::parse(read_file(dir.file("u.json")));
        // The sizes must agree first, because the verdicts are then compared by position and not
        // by configuration.
        ASSERT_EQ(other.at("cells").size(), priced->at("cells").size());
        for (size_t i = 0; i < other.at("cells").size(); ++i)
            EXPECT_EQ(other.at("cells")[i].at("verdict"), priced->at("cells")[i].at("verdict")) << by;
        EXPECT_EQ(plain.out.find("by the cost model"), std::string::npos);
    }
}
