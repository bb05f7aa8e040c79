// How often --until ends on a false verdict: one compared cell, the same
// lognormal distribution on both sides (so every faster or slower is false),
// rounds added one at a time from the planned 9 until the sweep's own rule
// (until_status, as measure_until asks it) says every cell is decided or
// narrower than PCT, or a cap of rounds (--max-time) is reached. Looks on
// --until's schedule with its spent confidence, against looking after every
// round at 95 % (the rule before). The comparisons are the real
// compare_within. Prints per setting the false verdicts and the stopping
// rounds.
// Usage: until_false_verdicts [SWEEPS [SEED]]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "sweep/compare/matching.h"
#include "sweep/until.h"

namespace {

const int planned = 9;
const int cap = 1000;

struct Setting {
    double sigma;   // of a run's log rate
    double percent; // --until
    bool spent;     // the schedule and spent confidence, or every round at 95 %
};

sweep::CellOutcome cell_of(const char *benchmark, const std::vector<double> &rates)
{
    sweep::CellOutcome cell;
    cell.cell = {"system", "dummy", 640, 480, 16, 0, 100, benchmark};
    cell.status = sweep::CellStatus::ok;
    cell.measures["fps"] = rates;
    for (int i = 0; i < static_cast<int>(rates.size()); ++i)
        cell.rounds.push_back(i);
    return cell;
}

} // namespace

int main(int argc, char **argv)
{
    long sweeps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 28;
    if (sweeps < 1) {
        std::fprintf(stderr, "usage: until_false_verdicts [SWEEPS [SEED]]\n");
        return 2;
    }
    std::printf("%ld sweeps a setting, seed %lu; one cell, A/A, %d planned rounds, at most %d\n", sweeps, seed,
                planned, cap);
    std::printf("%-6s %-7s %-22s %8s %6s %14s %10s\n", "sigma", "--until", "looks", "false", "s.e.",
                "median rounds", "at cap");
    for (Setting setting : {Setting{0.02, 1.0, true}, Setting{0.03, 1.0, true}, Setting{0.03, 2.0, true},
                            Setting{0.02, 1.0, false}, Setting{0.03, 2.0, false}}) {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> noise(0.0, setting.sigma);
        long false_verdicts = 0, capped = 0;
        std::vector<int> stops;
        for (long s = 0; s < sweeps; ++s) {
            std::vector<double> a, b;
            auto add_round = [&] {
                a.push_back(2000.0 * std::exp(noise(random)));
                b.push_back(2000.0 * std::exp(noise(random)));
            };
            for (int i = 0; i < planned; ++i)
                add_round();
            sweep::LabelledSummary file;
            file.label = "ab";
            file.summary.path = "ab/summary.json";
            file.summary.schema_version = 2;
            file.summary.benchmarks = {{"a", "/a", "aa"}, {"b", "/b", "bb"}};
            sweep::UntilFacts facts{setting.percent, 0, 0, 0.95};
            int next_look = planned;
            for (;;) {
                int rounds = static_cast<int>(a.size());
                bool last = rounds >= cap;
                if (!setting.spent || rounds >= next_look || last) {
                    file.summary.cells = {cell_of("a", a), cell_of("b", b)};
                    if (setting.spent) {
                        ++facts.looks;
                        facts.rounds = rounds;
                        facts.confidence = sweep::look_confidence(facts.looks);
                        file.summary.context.until = facts;
                        next_look = sweep::next_look_round(rounds);
                    }
                    if (sweep::until_status(file, setting.percent).done() || last) {
                        sweep::CompareOptions options;
                        options.by = "benchmark";
                        sweep::Verdict verdict = sweep::compare_within(file, options).cells.at(0).verdict;
                        false_verdicts += verdict == sweep::Verdict::faster || verdict == sweep::Verdict::slower;
                        capped += last;
                        stops.push_back(rounds);
                        break;
                    }
                }
                add_round();
            }
        }
        std::sort(stops.begin(), stops.end());
        double share = static_cast<double>(false_verdicts) / static_cast<double>(sweeps);
        std::printf("%4.0f %% %7.0f %-22s %7.2f%% %5.2f%% %14d %10ld\n", 100.0 * setting.sigma, setting.percent,
                    setting.spent ? "spent over the schedule" : "every round at 95 %", 100.0 * share,
                    100.0 * std::sqrt(share * (1.0 - share) / static_cast<double>(sweeps)),
                    stops[stops.size() / 2], capped);
    }
    return 0;
}
