// How often compare's overall line holds the true ratio of 1 (A/A), and how
// often it calls a verdict other than same or inconclusive, on simulated
// sweeps of 9 cells of 9 runs with 3 % run noise: between separate sweeps
// whose every cell shares a lognormal sweep shift (1, 2, 3 %, and the noise
// model of sweep/README.md: 3 %, one sweep in 20 12 % slow), and paired
// within one sweep where each round moves every cell's ratio alike (1, 2,
// 3 %). The comparisons are the real compare_separate and compare_within.
// Usage: overall_coverage [REPETITIONS [SEED]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sweep/compare/matching.h"

namespace {

// These size the simulation loops and are also printed in the heading, so the two stay in step.
const int cells = 9;
const int runs = 9;
// Standard deviation of a run's log rate: one deviation up multiplies the rate by exp(0.03), about
// 1.03.
const double run_noise = 0.03;

// The outlier fields are read only through sweep_shift, which the paired branch does not call; a
// share of 0 and a factor of 1 mean no outliers.
struct Scenario {
    const char *name;
    bool paired;
    double shared;         // sd of the shift a sweep (separate) or a round (paired) gives every cell
    double outlier_share;  // separate: share of sweeps this much slow
    double outlier_factor; // ... by this factor
};

// Only the sprite count and the benchmark vary in a cell's identity, so they alone tell cells
// apart.
sweep::CellOutcome cell_of(const std::string &benchmark, int sprites, const std::vector<double> &rates)
{
    sweep::CellOutcome cell;
    cell.cell = {"system", "dummy", 640, 480, 16, 0, sprites, benchmark};
    cell.status = sweep::CellStatus::ok;
    cell.measures["fps"] = rates;
    // Rounds are numbered by position, so run i of a and run i of b carry the same round number
    // and form a pair.
    for (int i = 0; i < static_cast<int>(rates.size()); ++i)
        cell.rounds.push_back(i);
    return cell;
}

sweep::LabelledSummary file_of(const std::string &label, std::vector<sweep::CellOutcome> outcomes)
{
    sweep::LabelledSummary file;
    file.label = label;
    file.summary.path = label + "/summary.json";
    file.summary.schema_version = 2;
    file.summary.cells = std::move(outcomes);
    // The label doubles as a switch: only the paired file lists its benchmarks. Renaming it in
    // main without changing this test would drop the list.
    if (label == "ab")
        file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    long repetitions = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 28;
    // strtol gives 0 for text without a number, so that ends here too. At least one repetition is
    // also needed for the divisions by n.
    if (repetitions < 1) {
        std::fprintf(stderr, "usage: overall_coverage [REPETITIONS [SEED]]\n");
        return 2;
    }
    const Scenario scenarios[] = {
        {"separate, sweep shift 1 %", false, 0.01, 0.0, 1.0},
        {"separate, sweep shift 2 %", false, 0.02, 0.0, 1.0},
        {"separate, sweep shift 3 %", false, 0.03, 0.0, 1.0},
        {"separate, README model", false, 0.03, 0.05, 0.88},
        {"paired, round component 1 %", true, 0.01, 0.0, 1.0},
        {"paired, round component 2 %", true, 0.02, 0.0, 1.0},
        {"paired, round component 3 %", true, 0.03, 0.0, 1.0},
    };
    // One generator runs through all the scenarios, so adding, removing or reordering one changes
    // the draws, and the figures, of those after it.
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::printf("%ld repetitions, seed %lu; A/A, %d cells of %d runs, run noise %.0f %% (lognormal)\n",
                repetitions, seed, cells, runs, 100.0 * run_noise);
    std::printf("%-30s %9s %6s %9s %12s %12s\n", "scenario", "coverage", "s.e.", "verdicts", "half-width",
                "cells held");
    for (const Scenario &scenario : scenarios) {
        long held = 0, verdicts = 0, cells_held = 0, cells_judged = 0;
        double widths = 0.0;
        for (long r = 0; r < repetitions; ++r) {
            // Shifts are in log units: with the README model, a uniform draw below 0.05 adds
            // log(0.88), about -0.128, which multiplies the sweep's rates by 0.88.
            auto sweep_shift = [&] {
                double shift = scenario.shared * normal(random);
                if (uniform(random) < scenario.outlier_share)
                    shift += std::log(scenario.outlier_factor);
                return shift;
            };
            sweep::Comparison comparison;
            sweep::CompareOptions options;
            if (scenario.paired) {
                // Drawn once per repetition, before the cell loop, so that round i moves all the
                // cells together and averaging over cells cannot cancel it.
                std::vector<double> round_shift(runs);
                for (double &shift : round_shift)
                    shift = scenario.shared * normal(random);
                std::vector<sweep::CellOutcome> outcomes;
                for (int c = 0; c < cells; ++c) {
                    // Cells run at 1000 to 9000, the same level on both sides, which is what makes
                    // the true ratio 1.
                    double level = std::log(1000.0 * (c + 1));
                    std::vector<double> a, b;
                    for (int i = 0; i < runs; ++i) {
                        a.push_back(std::exp(level + run_noise * normal(random)));
                        // The round's shift goes on b alone; on both sides it would cancel in the
                        // ratio. A shift of 0.02 takes b from 1000 to about 1020.
                        b.push_back(
                            std::exp(level + round_shift[static_cast<size_t>(i)] + run_noise * normal(random)));
                    }
                    outcomes.push_back(cell_of("a", 100 * (c + 1), a));
                    outcomes.push_back(cell_of("b", 100 * (c + 1), b));
                }
                options.by = "benchmark";
                comparison = sweep::compare_within(file_of("ab", outcomes), options);
            } else {
                // One draw per sweep, added to all its runs, so more runs cannot average it away.
                // At 3 % each, the log ratio of two sweeps has a deviation of about 4.2 %.
                double shift_a = sweep_shift();
                double shift_b = sweep_shift();
                std::vector<sweep::CellOutcome> a, b;
                for (int c = 0; c < cells; ++c) {
                    double level = std::log(1000.0 * (c + 1));
                    std::vector<double> runs_a, runs_b;
                    for (int i = 0; i < runs; ++i) {
                        runs_a.push_back(std::exp(level + shift_a + run_noise * normal(random)));
                        runs_b.push_back(std::exp(level + shift_b + run_noise * normal(random)));
                    }
                    a.push_back(cell_of("", 100 * (c + 1), runs_a));
                    b.push_back(cell_of("", 100 * (c + 1), runs_b));
                }
                comparison = sweep::compare_separate({file_of("a", a), file_of("b", b)}, options);
            }
            const sweep::OverallLine &line = comparison.overall.at(0);
            // An interval short of its confidence counts as a miss even if it contains 1. The
            // bounds are inclusive: 0.98 to 1.00 holds, 1.001 to 1.03 does not.
            held += line.interval.reaches_confidence && line.interval.low <= 1.0 && 1.0 <= line.interval.high;
            verdicts += line.verdict == sweep::Verdict::faster || line.verdict == sweep::Verdict::slower;
            widths += 0.5 * (line.interval.high - line.interval.low);
            // Cells are tested on their bounds alone, without the confidence condition of the
            // overall line, and the total comes from the cells the comparison returned.
            for (const sweep::ComparedCell &cell : comparison.cells) {
                cells_judged += 1;
                cells_held += cell.interval.low <= 1.0 && 1.0 <= cell.interval.high;
            }
        }
        double n = static_cast<double>(repetitions);
        double coverage = static_cast<double>(held) / n;
        // The s.e. column is the binomial error of the coverage: 95 % over 2000 repetitions gives
        // about 0.49 %. The half-width is a mean over repetitions, in percent of the ratio 1.
        std::printf("%-30s %8.2f%% %5.2f%% %8.2f%% %11.2f%% %11.2f%%\n", scenario.name, 100.0 * coverage,
                    100.0 * std::sqrt(coverage * (1.0 - coverage) / n), 100.0 * static_cast<double>(verdicts) / n,
                    100.0 * widths / n,
                    100.0 * static_cast<double>(cells_held) / static_cast<double>(cells_judged));
    }
    return 0;
}
