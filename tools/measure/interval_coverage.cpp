// How often compare's 95 % intervals hold the true shift: lognormal runs
// (log rates normal, sigma 0.1, the candidate 10 % slower), paired and
// separate, at 10, 50, 150 and 400 runs a side; the intervals of the runs
// alone, without the drift between sweeps. Prints per size the share of
// intervals that held the shift, its standard error, and the coverage the
// exact null distribution promises.
// Usage: interval_coverage [REPLICATIONS [SEED]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "sweep/judging/shift_statistics.h"

int main(int argc, char **argv)
{
    long replications = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 19;
    if (replications < 1) {
        std::fprintf(stderr, "usage: interval_coverage [REPLICATIONS [SEED]]\n");
        return 2;
    }
    const double shift = std::log(0.9);
    std::mt19937_64 random(seed);
    std::normal_distribution<double> log_rate(std::log(2000.0), 0.1);
    std::printf("%ld replications, seed %lu; lognormal runs, sigma 0.1 of the log rate, true ratio 0.9\n",
                replications, seed);
    std::printf("%-10s %-9s %9s %8s %10s\n", "runs", "kind", "coverage", "s.e.", "promised");
    for (int n : {10, 50, 150, 400}) {
        long held_separate = 0;
        long held_paired = 0;
        double promised_separate = 0.0;
        double promised_paired = 0.0;
        for (long r = 0; r < replications; ++r) {
            std::vector<double> baseline, candidate, differences;
            for (int i = 0; i < n; ++i) {
                baseline.push_back(log_rate(random));
                candidate.push_back(log_rate(random) + shift);
                differences.push_back(candidate.back() - baseline.back());
            }
            sweep::Shift separate = sweep::separate_shift(baseline, candidate);
            sweep::Shift paired = sweep::paired_shift(differences);
            held_separate += separate.low <= shift && shift <= separate.high ? 1 : 0;
            held_paired += paired.low <= shift && shift <= paired.high ? 1 : 0;
            promised_separate = separate.confidence;
            promised_paired = paired.confidence;
        }
        for (int kind = 0; kind < 2; ++kind) {
            double coverage = static_cast<double>(kind ? held_paired : held_separate) /
                              static_cast<double>(replications);
            double error = std::sqrt(coverage * (1.0 - coverage) / static_cast<double>(replications));
            std::printf("%4d x %-4d %-9s %8.2f%% %7.2f%% %9.2f%%\n", n, n, kind ? "paired" : "separate",
                        100.0 * coverage, 100.0 * error, 100.0 * (kind ? promised_paired : promised_separate));
        }
    }
    return 0;
}
