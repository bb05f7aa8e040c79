// The cost model's arithmetic against known answers: non-negative least
// squares, the fit by relative error, and leave-one-out predictions.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/counted/cost_model.h"
#include "sweep/error.h"

namespace {

using Rows = std::vector<std::vector<double>>;

struct LeastSquaresCase {
    const char *name;
    Rows rows;
    std::vector<double> b;
    std::vector<double> expected;
};

class NonNegativeLeastSquares : public testing::TestWithParam<LeastSquaresCase> {};

TEST_P(NonNegativeLeastSquares, FindsTheConstrainedOptimum)
{
    const LeastSquaresCase &c = GetParam();
    std::vector<double> x = sweep::non_negative_least_squares(c.rows, c.b);
    ASSERT_EQ(x.size(), c.expected.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], c.expected[i], 1e-9) << "weight " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NonNegativeLeastSquares,
    testing::Values(
        // b = 2 a1 + 3 a2 exactly: the unconstrained solution, all positive.
        LeastSquaresCase{"exact", {{1, 0}, {0, 1}, {1, 1}, {2, 1}}, {2, 3, 5, 7}, {2, 3}},
        // Unconstrained, x2 = -1 (b = 1 a1 - 1 a2 on the first three rows);
        // held at 0, x1 alone fits b: (1*1 + 1*0 + 2*1) / (1 + 1 + 4) = 0.5.
        LeastSquaresCase{"negative held at 0", {{1, 0}, {1, 1}, {2, 1}}, {1, 0, 1}, {0.5, 0}},
        // The second column enters first (the larger gradient, 3 against 2)
        // at 1/6; with the first beside it the unconstrained fit is
        // (1, -1/6), so the second is dropped on the way and the first alone
        // fits: (1 + 1 + 0) / 3.
        LeastSquaresCase{"column dropped on the way", {{1, 3}, {1, 0}, {1, 3}}, {1, 1, 0}, {2.0 / 3, 0}},
        // A column of zeros says nothing and gets 0.
        LeastSquaresCase{"zero column", {{1, 0}, {2, 0}}, {3, 6}, {3, 0}},
        // The same column twice: the first takes it all, the copy adds nothing.
        LeastSquaresCase{"repeated column", {{1, 1}, {2, 2}}, {2, 4}, {2, 0}},
        // Every column makes the fit worse: all 0.
        LeastSquaresCase{"all negative", {{1, 2}, {1, 1}}, {-1, -2}, {0, 0}}),
    [](const testing::TestParamInfo<LeastSquaresCase> &test) {
        std::string name = test.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(NonNegativeLeastSquaresInput, RowsOfAnotherSizeAreRefused)
{
    EXPECT_THROW(sweep::non_negative_least_squares({{1, 2}, {1}}, {1, 2}), sweep::Error);
    EXPECT_THROW(sweep::non_negative_least_squares({{1, 2}}, {1, 2}), sweep::Error);
}

sweep::CountedCell counts(double instructions, double mispredicts)
{
    sweep::CountedCell cell;
    cell.median.instructions = instructions;
    cell.median.mispredicts = mispredicts;
    return cell;
}

// Cells whose time is known: 0.5 ns an instruction and 20 ns a
// mispredicted branch. The fit gives the weights back whatever the scale of
// the cells, and leave-one-out predicts each cell exactly.
TEST(CostModelFit, RecoversKnownWeights)
{
    std::vector<sweep::CountedCell> cells = {counts(1e4, 10), counts(1e6, 100), counts(2e7, 5e4),
                                             counts(3e5, 3e3)};
    std::vector<double> seconds;
    for (const sweep::CountedCell &cell : cells)
        seconds.push_back(0.5e-9 * cell.median.instructions + 20e-9 * cell.median.mispredicts);
    std::vector<std::string> measures = {"instructions", "mispredicts"};
    sweep::CostModel model = sweep::fit_cost_model("known", measures, cells, seconds);
    EXPECT_EQ(model.name, "known");
    ASSERT_EQ(model.weights.size(), 2U);
    EXPECT_NEAR(model.weights[0] / 0.5e-9, 1.0, 1e-9);
    EXPECT_NEAR(model.weights[1] / 20e-9, 1.0, 1e-9);
    EXPECT_NEAR(sweep::modelled_cost(model, cells[2]) / seconds[2], 1.0, 1e-9);
    std::vector<double> predicted = sweep::leave_one_out(measures, cells, seconds);
    ASSERT_EQ(predicted.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_NEAR(predicted[i] / seconds[i], 1.0, 1e-9) << "cell " << i;
}

/*
 * One measure, three cells of instructions 1, 2, 3 (x) taking 1, 2 and 6
 * seconds (t): the weight w minimising the sum of (w x / t - 1)^2 is
 * sum(x / t) / sum((x / t)^2). With all three, r = x / t = 1, 1, 0.5:
 * w = 2.5 / 2.25. Without the third, w = 1 and it is predicted at 3 s;
 * without the first, r = 1, 0.5: w = 1.5 / 1.25 = 1.2, predicted 1.2 s.
 */
TEST(CostModelFit, ByRelativeErrorAndLeavingEachCellOut)
{
    std::vector<sweep::CountedCell> cells = {counts(1, 0), counts(2, 0), counts(3, 0)};
    std::vector<double> seconds = {1, 2, 6};
    std::vector<std::string> measures = {"instructions"};
    sweep::CostModel model = sweep::fit_cost_model("one", measures, cells, seconds);
    EXPECT_NEAR(model.weights.at(0), 2.5 / 2.25, 1e-12);
    std::vector<double> predicted = sweep::leave_one_out(measures, cells, seconds);
    ASSERT_EQ(predicted.size(), 3U);
    EXPECT_NEAR(predicted[0], 1.2, 1e-12);
    // Without the second: r = 1, 0.5, w = 1.2, predicted 2.4 s.
    EXPECT_NEAR(predicted[1], 2.4, 1e-12);
    EXPECT_NEAR(predicted[2], 3.0, 1e-12);
}

TEST(CostModelFit, RefusesWhatItCannotFit)
{
    std::vector<sweep::CountedCell> cells = {counts(1, 0)};
    EXPECT_THROW(sweep::fit_cost_model("m", {"instructions"}, cells, {1.0, 2.0}), sweep::Error);
    EXPECT_THROW(sweep::fit_cost_model("m", {"instructions"}, {}, {}), sweep::Error);
    EXPECT_THROW(sweep::fit_cost_model("m", {"instructions"}, cells, {0.0}), sweep::Error);
    EXPECT_THROW(sweep::fit_cost_model("m", {"no_such_measure"}, cells, {1.0}), sweep::Error);
}

sweep::CountedCell with_libraries(const std::vector<sweep::LibraryCost> &libraries)
{
    sweep::CountedCell cell;
    for (const sweep::LibraryCost &library : libraries)
        cell.median.estimated_cycles += library.self;
    cell.libraries = libraries;
    return cell;
}

/*
 * The per-library terms: every library with 1 % or more of some cell's
 * frame, dearest share first, the others pooled. libpad has 0.5 % of one
 * cell and 2 % of another, so it is kept; ld.so never reaches 1 %.
 */
TEST(CostModelLibraries, TermsAndTheirValues)
{
    std::vector<sweep::CountedCell> cells = {
        with_libraries({{"libSDL.so", 900}, {"libc.so", 94}, {"libpad.so", 5}, {"ld.so", 1}}),
        with_libraries({{"libSDL.so", 300}, {"libc.so", 680}, {"libpad.so", 20}}),
    };
    std::vector<std::string> terms = sweep::library_terms(cells);
    EXPECT_EQ(terms, (std::vector<std::string>{"library:libSDL.so", "library:libc.so", "library:libpad.so",
                                               "library:*"}));
    sweep::CostModel model{"m", terms, {1.0, 10.0, 100.0, 1000.0}};
    // 900 + 940 + 500 + the rest, ld.so: 1000.
    EXPECT_DOUBLE_EQ(sweep::modelled_cost(model, cells[0]), 3340.0);
    EXPECT_DOUBLE_EQ(sweep::term_value(model, 2, cells[1]), 20.0);
    EXPECT_DOUBLE_EQ(sweep::term_value(model, 3, cells[1]), 0.0);
    sweep::CostModel unknown{"m", {"no_such_measure"}, {1.0}};
    EXPECT_THROW(sweep::modelled_cost(unknown, cells[0]), sweep::Error);
}

// Libraries that run at different speeds: 1 ns a cycle in one, 0.2 in the
// other. One weight for the whole frame cannot fit both; a weight each does.
TEST(CostModelLibraries, FitsEachLibrarysSpeed)
{
    std::vector<sweep::CountedCell> cells = {
        with_libraries({{"slow.so", 1000}, {"fast.so", 100}}),
        with_libraries({{"slow.so", 100}, {"fast.so", 5000}}),
        with_libraries({{"slow.so", 400}, {"fast.so", 400}}),
    };
    std::vector<double> seconds;
    for (const sweep::CountedCell &cell : cells)
        seconds.push_back(1e-9 * cell.libraries[0].self + 0.2e-9 * cell.libraries[1].self);
    std::vector<std::string> terms = sweep::library_terms(cells);
    ASSERT_EQ(terms.size(), 3U);
    std::vector<double> predicted = sweep::leave_one_out(terms, cells, seconds);
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_NEAR(predicted[i] / seconds[i], 1.0, 1e-9) << "cell " << i;
    std::vector<double> one_weight = sweep::leave_one_out({"estimated_cycles"}, cells, seconds);
    EXPECT_GT(std::fabs(one_weight[1] / seconds[1] - 1.0), 0.3);
}

sweep::CountedCell with_calls(int depth, const std::vector<sweep::SdlCallCost> &calls, double program = 0.0)
{
    sweep::CountedCell cell;
    cell.depth = depth;
    cell.program = "bench";
    for (const sweep::SdlCallCost &call : calls)
        cell.median.estimated_cycles += call.inclusive;
    cell.median.estimated_cycles += program;
    cell.sdl_calls = calls;
    cell.libraries = {{"bench", program}};
    return cell;
}

/*
 * The per-call terms: per depth, each SDL call (by library) with 1 % or
 * more of some cell's frame at that depth, dearest first, then the
 * program's own code at that depth, kept however small. SDL_PollEvent is
 * left out however dear (it presents by the clock); SDL_Delay never
 * reaches 1 %; SDL_FillRect is dearer at 8 bpp than SDL_UpperBlit and
 * cheaper at 16.
 */
TEST(CostModelCalls, TermsPerDepthWithoutThePacedCalls)
{
    std::vector<sweep::CountedCell> cells = {
        with_calls(8,
                   {{"SDL_PollEvent", "libSDL.so", 1, 5000},
                    {"SDL_FillRect", "libSDL.so", 1, 600},
                    {"SDL_UpperBlit", "libSDL.so", 10, 300},
                    {"SDL_Delay", "libSDL.so", 1, 5}},
                   2),
        with_calls(16,
                   {{"SDL_UpperBlit", "libSDL.so", 10, 700},
                    {"SDL_FillRect", "libSDL.so", 1, 200},
                    {"SDL_UpperBlit", "other.so", 10, 90}},
                   10),
    };
    EXPECT_EQ(sweep::call_terms(cells),
              (std::vector<std::string>{"call:SDL_FillRect:libSDL.so@8bpp", "call:SDL_UpperBlit:libSDL.so@8bpp",
                                        "library:bench@8bpp", "call:SDL_UpperBlit:libSDL.so@16bpp",
                                        "call:SDL_FillRect:libSDL.so@16bpp", "call:SDL_UpperBlit:other.so@16bpp",
                                        "library:bench@16bpp"}));
    EXPECT_TRUE(sweep::paced_by_the_clock("SDL_PumpEvents"));
    EXPECT_FALSE(sweep::paced_by_the_clock("SDL_UpdateRects"));
}

// A term with a depth counts in the cells of that depth only, and a call
// term sums the call's cost in its library alone.
TEST(CostModelCalls, TermValuesByDepthAndLibrary)
{
    sweep::CountedCell eight =
        with_calls(8, {{"SDL_UpperBlit", "libSDL.so", 10, 300}, {"SDL_UpperBlit", "other.so", 10, 40}}, 7);
    sweep::CountedCell sixteen = eight;
    sixteen.depth = 16;
    sweep::CostModel model{"m",
                           {"call:SDL_UpperBlit:libSDL.so@8bpp", "call:SDL_UpperBlit:libSDL.so",
                            "library:bench@8bpp", "call:SDL_FillRect:libSDL.so@8bpp",
                            "call:SDL_UpperBlit:libSDL.so@16bpp"},
                           {1, 1, 1, 1, 1}};
    struct Case {
        std::size_t term;
        const sweep::CountedCell *cell;
        double value;
    };
    for (const Case &c : std::vector<Case>{{0, &eight, 300},
                                           {0, &sixteen, 0},
                                           {1, &sixteen, 300},
                                           {2, &eight, 7},
                                           {2, &sixteen, 0},
                                           {3, &eight, 0},
                                           {4, &sixteen, 300},
                                           {4, &eight, 0}})
        EXPECT_DOUBLE_EQ(sweep::term_value(model, c.term, *c.cell), c.value)
            << model.terms[c.term] << " at " << c.cell->depth << " bpp";
}

/*
 * Two depths whose code runs at different speeds: the same calls cost 1 ns
 * a cycle at 8 bpp and 0.25 at 32, and the event call's count, which the
 * machine paced, is no part of the time. The per-call model predicts each
 * cell it left out; a weight per library cannot, since both depths run in
 * one library.
 */
TEST(CostModelCalls, FitsEachDepthsSpeed)
{
    std::vector<sweep::CountedCell> cells;
    std::vector<double> seconds;
    for (int depth : {8, 32}) {
        double speed = depth == 8 ? 1e-9 : 0.25e-9;
        for (double blit : {100.0, 1000.0, 5000.0})
            for (double fill : {300.0, 900.0}) {
                cells.push_back(with_calls(depth, {{"SDL_PollEvent", "libSDL.so", 1, 4000},
                                                   {"SDL_UpperBlit", "libSDL.so", 10, blit},
                                                   {"SDL_FillRect", "libSDL.so", 1, fill}}));
                cells.back().libraries = {{"libSDL.so", cells.back().median.estimated_cycles}};
                seconds.push_back(speed * (blit + fill));
            }
    }
    std::vector<double> predicted = sweep::leave_one_out(sweep::call_terms(cells), cells, seconds);
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_NEAR(predicted[i] / seconds[i], 1.0, 1e-9) << "cell " << i;
    std::vector<double> per_library = sweep::leave_one_out(sweep::library_terms(cells), cells, seconds);
    double worst = 0.0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        worst = std::max(worst, std::fabs(per_library[i] / seconds[i] - 1.0));
    EXPECT_GT(worst, 0.5);
}

} // namespace
