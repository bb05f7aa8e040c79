// Signs of a noisy machine in a cell's runs: runs that fall in two separate
// clusters (the machine switched between two speeds, as this project's
// development machine does), and a spread wider than comparisons of such
// cells can resolve. The sweep and compare say so in one line each, with
// what to do about it.
#ifndef SPRITEBENCH_SWEEP_NOISE_H
#define SPRITEBENCH_SWEEP_NOISE_H

#include <string>
#include <vector>

namespace sweep {

// What to do about a noisy machine, as the lines end.
extern const char *const noisy_machine_remedy;

struct Clusters {
    bool found = false;
    int low_runs = 0, high_runs = 0;
    double low_median = 0.0, high_median = 0.0; // frame rates
};

/*
 * The split of the runs' logs into a lower and a higher group that lies
 * furthest apart in pooled standard deviations (each group at least 3 runs
 * and a tenth of them); two clusters when that is 6 or more, from 9 runs
 * on. tools/calibration/cluster_rule.py measured the rule on simulated
 * runs: from one normal spread it finds two clusters in 1 % of cells of 9
 * runs and in none of 20, 40 or 80; runs switching between 2050 and 3100
 * fps with 6 % spread (60/40) in 55 % of cells of 9 runs, 80 % of 20 and
 * 96 % of 80; a switch of 20 % with 4 % spread in 13 % at most.
 * Rates of 0 or less are left out.
 */
Clusters find_clusters(const std::vector<double> &rates);

/*
 * The smallest change, in percent, that a 95 % comparison of two cells of
 * this spread and number of runs, unpaired, could tell from none: 1.96 x
 * sqrt(2 / runs) x the robust standard deviation (1.4826 x the median
 * absolute deviation) in percent of the median. 0 without runs.
 */
double resolvable_percent(double median, double median_absolute_deviation, int runs);

// "2 clusters, 6 runs near 2050 fps and 3 near 3100 fps (51 % apart)".
std::string clusters_text(const Clusters &clusters);

// The line for cells whose runs fell in two clusters, each given as
// "NAME: CLUSTERS"; the first three are named, then the remedy.
std::string clustered_cells_line(const std::vector<std::string> &clustered);

} // namespace sweep

#endif
