// The work whose growth tests/sweep/growth_test.cpp counts under callgrind,
// on inputs of a given size drawn from a fixed seed:
//   growth_work change-points N   20 shuffles of a stretch of N entries
//   growth_work clusters N        the clustering of a cell of N runs
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sweep/history/change_points.h"
#include "sweep/results/noise.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s change-points|clusters N\n", argv[0]);
        return 2;
    }
    std::string what = argv[1];
    size_t n = std::stoul(argv[2]);
    std::mt19937_64 generator(27);
    std::normal_distribution<double> normal(0.0, 0.03);
    std::vector<double> values;
    for (size_t i = 0; i < n; ++i)
        values.push_back(std::log(2050.0) + normal(generator) + (i % 3 == 0 ? std::log(1.5) : 0.0));
    if (what == "change-points") {
        // No shuffle reaches an infinite statistic, so all of them run.
        double p = sweep::permutation_p_value(values, HUGE_VAL, 4, 20, 5);
        std::printf("%g\n", p);
        return 0;
    }
    if (what == "clusters") {
        for (double &value : values)
            value = std::exp(value);
        std::printf("%d\n", sweep::find_clusters(values).low_runs);
        return 0;
    }
    std::fprintf(stderr, "%s: no such work\n", what.c_str());
    return 2;
}
