// A calibration against a known truth: cells whose native time is a known
// cost per library's estimated cycle, timed in rounds at changing machine
// speeds; the pairs, their native ratios, both models' ratios and errors;
// calibration.json written, read back, and refused when it is not one.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/calibrate/calibration.h"
#include "sweep/error.h"
#include "tests/support/fixtures.h"
#include "tests/support/process_support.h"

namespace {

struct TruthCell {
    int depth;
    int sprites;
    double slow; // estimated cycles in slow.so, 1 ns each
    double fast; // in fast.so, 0.25 ns each
};

// 32 bpp at 100 sprites is cheaper than 8 bpp on the machine (1700 ns
// against 2000) and dearer by the count (6200 against 5000).
const TruthCell truth[] = {{8, 100, 1000, 4000},
                           {8, 1000, 5000, 8000},
                           {32, 100, 200, 6000},
                           {32, 1000, 9000, 16000}};
// The machine's speed in each round: every cell of a round is that much
// slower, as when a shared core slows down for some seconds.
const double round_factor[] = {1.0, 1.3, 0.9, 1.1, 1.5, 1.0};

double truth_seconds(const TruthCell &cell)
{
    return 1e-9 * cell.slow + 0.25e-9 * cell.fast;
}

sweep::Cell cell_of(const TruthCell &truth_cell)
{
    sweep::Cell cell{};
    cell.runtime = "system";
    cell.driver = "dummy";
    cell.width = 640;
    cell.height = 480;
    cell.depth = truth_cell.depth;
    cell.sprites = truth_cell.sprites;
    return cell;
}

void make_summaries(sweep::SweepSummary *timed, sweep::SweepSummary *counted)
{
    timed->context.started = "2027-01-02T08:00:00.000Z";
    timed->context.machine.hostname = "bench-host";
    for (const TruthCell &cell : truth) {
        sweep::CellOutcome time;
        time.cell = cell_of(cell);
        for (int round = 0; round < 6; ++round) {
            time.measures["fps"].push_back(1.0 / (truth_seconds(cell) * round_factor[round]));
            time.rounds.push_back(round);
        }
        timed->cells.push_back(time);
        sweep::CellOutcome count;
        count.cell = cell_of(cell);
        count.has_counted = true;
        count.counted.median.estimated_cycles = cell.slow + cell.fast;
        count.counted.libraries = {{"slow.so", cell.slow}, {"fast.so", cell.fast}};
        counted->cells.push_back(count);
    }
}

TEST(Calibration, AgainstAKnownTruth)
{
    sweep::SweepSummary timed, counted;
    make_summaries(&timed, &counted);
    sweep::Calibration calibration = sweep::calibrate(timed, counted);
    ASSERT_EQ(calibration.cells.size(), 4U);
    EXPECT_EQ(calibration.model.name, "per_library");
    EXPECT_EQ(calibration.model.terms,
              (std::vector<std::string>{"library:fast.so", "library:slow.so", "library:*"}));
    // A cell's time is the median of its rounds', at the median speed 1.05.
    EXPECT_NEAR(calibration.model.weights[0] / (1.05 * 0.25e-9), 1.0, 1e-9);
    EXPECT_NEAR(calibration.model.weights[1] / (1.05 * 1e-9), 1.0, 1e-9);
    EXPECT_EQ(calibration.date, "2027-01-02T08:00:00.000Z");
    // Two depth pairs and two sprite pairs; the diagonals differ in two axes.
    struct Expected {
        const char *axis;
        std::size_t baseline, candidate;
    };
    const Expected pairs[] = {{"sprites", 0, 1}, {"depth", 0, 2}, {"depth", 1, 3}, {"sprites", 2, 3}};
    ASSERT_EQ(calibration.pairs.size(), std::size(pairs));
    double worst_fixed = 0.0;
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const sweep::CalibrationPair &pair = calibration.pairs[i];
        SCOPED_TRACE(pair.axis + " " + std::to_string(i));
        EXPECT_EQ(pair.axis, pairs[i].axis);
        EXPECT_EQ(pair.baseline, pairs[i].baseline);
        EXPECT_EQ(pair.candidate, pairs[i].candidate);
        const TruthCell &a = truth[pairs[i].baseline], &b = truth[pairs[i].candidate];
        double native = truth_seconds(b) / truth_seconds(a);
        // Paired by round, the machine's swings cancel.
        EXPECT_NEAR(pair.native / native, 1.0, 1e-9);
        EXPECT_LE(pair.native_low, pair.native * (1 + 1e-9));
        EXPECT_GE(pair.native_high, pair.native * (1 - 1e-9));
        double fixed = (b.slow + b.fast) / (a.slow + a.fast);
        EXPECT_NEAR(pair.fixed, fixed, 1e-12);
        // Two libraries and three cells left: each left-out cell is exact.
        EXPECT_NEAR(pair.left_out / native, 1.0, 1e-9);
        worst_fixed = std::max(worst_fixed, std::fabs(100.0 * (fixed / native - 1.0)));
    }
    EXPECT_NEAR(calibration.fixed_error.worst_percent, worst_fixed, 1e-9);
    EXPECT_EQ(calibration.fixed_error.inverted, 1); // 32 against 8 bpp at 100 sprites
    EXPECT_LT(calibration.model_error.worst_percent, 1e-6);
    EXPECT_EQ(calibration.model_error.inverted, 0);
}

/*
 * A cell's runs need not run in the order of the rounds, and a cell may
 * have a run in a round the others lack (here a fast one, which moves its
 * median by 5 %): the native ratio pairs the runs of one round and leaves
 * the unpaired one out.
 */
TEST(Calibration, PairsRunsByRound)
{
    sweep::SweepSummary timed, counted;
    make_summaries(&timed, &counted);
    sweep::CellOutcome &first = timed.cells[0];
    const int order[] = {3, 1, 0, 2, 5, 4};
    first.measures["fps"].clear();
    first.rounds.clear();
    for (int round : order) {
        first.measures["fps"].push_back(1.0 / (truth_seconds(truth[0]) * round_factor[round]));
        first.rounds.push_back(round);
    }
    first.measures["fps"].push_back(1.0 / (truth_seconds(truth[0]) * 0.5));
    first.rounds.push_back(6);
    sweep::Calibration calibration = sweep::calibrate(timed, counted);
    int with_first = 0;
    for (const sweep::CalibrationPair &pair : calibration.pairs) {
        if (pair.baseline != 0)
            continue;
        ++with_first;
        double native = truth_seconds(truth[pair.candidate]) / truth_seconds(truth[0]);
        EXPECT_NEAR(pair.native / native, 1.0, 1e-9) << pair.axis;
    }
    EXPECT_EQ(with_first, 2);
}

TEST(Calibration, NeedsThreeCellsTimedAndCounted)
{
    sweep::SweepSummary timed, counted;
    make_summaries(&timed, &counted);
    counted.cells.resize(2);
    EXPECT_THROW(sweep::calibrate(timed, counted), sweep::Error);
}

/*
 * The model by SDL call and depth: the same two calls run at 1 ns a cycle
 * at 8 bpp and 0.25 at 32, in one library, and an event call holds a
 * present the machine paced (counted, not timed). Fitted by name, it
 * predicts every pair it left out; a weight per library cannot. Another
 * name is refused.
 */
TEST(Calibration, FitsTheModelByCallAndDepth)
{
    sweep::SweepSummary timed, counted;
    timed.context.started = "2027-01-02T08:00:00.000Z";
    int sprites = 100;
    for (int depth : {8, 32})
        for (double blit : {100.0, 2000.0, 9000.0})
            for (double fill : {500.0, 3000.0}) {
                sweep::Cell cell = cell_of({depth, sprites++, 0, 0});
                double seconds = (depth == 8 ? 1e-9 : 0.25e-9) * (blit + fill);
                sweep::CellOutcome time;
                time.cell = cell;
                for (int round = 0; round < 6; ++round) {
                    time.measures["fps"].push_back(1.0 / (seconds * round_factor[round]));
                    time.rounds.push_back(round);
                }
                timed.cells.push_back(time);
                sweep::CellOutcome count;
                count.cell = cell;
                count.has_counted = true;
                count.counted.median.estimated_cycles = 4000 + blit + fill;
                count.counted.libraries = {{"libSDL.so", 4000 + blit + fill}};
                count.counted.sdl_calls = {{"SDL_PollEvent", "libSDL.so", 1, 4000},
                                           {"SDL_UpperBlit", "libSDL.so", 100, blit},
                                           {"SDL_FillRect", "libSDL.so", 1, fill}};
                counted.cells.push_back(count);
            }
    sweep::Calibration by_call = sweep::calibrate(timed, counted, "per_call_depth");
    EXPECT_EQ(by_call.model.name, "per_call_depth");
    EXPECT_EQ(by_call.model.terms.size(), 4U);
    EXPECT_LT(by_call.model_error.worst_percent, 1e-6);
    EXPECT_GT(sweep::calibrate(timed, counted).model_error.worst_percent, 50.0);
    EXPECT_THROW(sweep::calibrate(timed, counted, "no_such_model"), sweep::Error);
    // A depth of one cell cannot be left out and predicted.
    timed.cells.resize(7);
    counted.cells.resize(7);
    EXPECT_THROW(sweep::calibrate(timed, counted, "per_call_depth"), sweep::Error);
    EXPECT_NO_THROW(sweep::calibrate(timed, counted));
}

TEST(CalibrationFile, ReadsBackWhatItWrote)
{
    sweep::SweepSummary timed, counted;
    make_summaries(&timed, &counted);
    sweep::Calibration calibration = sweep::calibrate(timed, counted);
    TempDir dir;
    std::string path = dir.path + "/calibration.json";
    write_file(path, sweep::calibration_json(calibration));
    sweep::Calibration read = sweep::read_calibration(path);
    EXPECT_EQ(read.model.name, calibration.model.name);
    EXPECT_EQ(read.model.terms, calibration.model.terms);
    EXPECT_EQ(read.model.weights, calibration.model.weights);
    EXPECT_EQ(read.date, calibration.date);
    EXPECT_EQ(read.machine.hostname, "bench-host");
    EXPECT_DOUBLE_EQ(read.fixed_error.worst_percent, calibration.fixed_error.worst_percent);
    EXPECT_DOUBLE_EQ(read.model_error.rms_percent, calibration.model_error.rms_percent);
    EXPECT_EQ(read.fixed_error.inverted, 1);
    EXPECT_NE(sweep::model_summary(read).find("per_library (fitted 2027-01-02 on bench-host"), std::string::npos);
}

TEST(CalibrationFile, RefusesWhatIsNotOne)
{
    sweep::SweepSummary timed, counted;
    make_summaries(&timed, &counted);
    const std::string good = sweep::calibration_json(sweep::calibrate(timed, counted));
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        std::string content;
        const char *says;
    };
    const Case cases[] = {
        {"{\"cells\": [", "it is not JSON"},
        {"[]", "the file is not an object"},
        {replaced("\"calibration_version\": 1", "\"calibration_version\": 2"), "calibration_version is not 1"},
        {replaced("\"name\": \"per_library\"", "\"name\": 7"), "model.name is not a string"},
        {replaced("\"terms\": [", "\"terms\": [\"library:extra.so\","), "two lists of one length"},
        {replaced("\"weights\": [", "\"weights_\": ["), "model.weights is missing"},
        {replaced("\"inverted_pairs\": 1", "\"inverted_pairs\": \"one\""),
         "error.fixed.inverted_pairs is not a number"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::string path = dir.path + "/calibration.json";
        write_file(path, c.content);
        try {
            sweep::read_calibration(path);
            ADD_FAILURE() << "read: " << c.says;
        } catch (const sweep::Error &error) {
            std::string message = error.what();
            EXPECT_NE(message.find(path + " is not a calibration of spritebench-sweep"), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
    // A negative weight would make work cheaper.
    std::string text = good;
    std::size_t weights = text.find("\"weights\": [");
    ASSERT_NE(weights, std::string::npos);
    std::size_t first = text.find_first_of("0123456789", weights);
    text.insert(first, "-");
    write_file(dir.path + "/negative.json", text);
    EXPECT_THROW(sweep::read_calibration(dir.path + "/negative.json"), sweep::Error);
}

} // namespace
