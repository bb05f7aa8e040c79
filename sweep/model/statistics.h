// Robust summaries of a cell's runs and the Mann-Whitney U test between two
// sets of runs.
#ifndef SPRITEBENCH_SWEEP_STATISTICS_H
#define SPRITEBENCH_SWEEP_STATISTICS_H

#include <vector>

namespace sweep {

struct RunSummary {
    int count = 0;
    double median = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double lower_quartile = 0.0;
    double upper_quartile = 0.0;
    double interquartile_range = 0.0;
    double median_absolute_deviation = 0.0; // unscaled
    std::vector<bool> outliers;             // one per value, in the given order
};

// Quantile by linear interpolation between order statistics (Hyndman and
// Fan's type 7, the default of R and numpy); sorted must be ascending.
double quantile(const std::vector<double> &sorted, double probability);

// The middle value, or the mean of the middle two; 0 for none.
double median(std::vector<double> values);

/*
 * A value is an outlier when it lies more than three interquartile ranges
 * beyond the quartiles (Tukey's "far out"). Fences on the quartiles, not a
 * rule on the MAD, since runs here fall in two clusters: with the median in
 * one of them the MAD is that cluster's width alone, and the whole other
 * cluster would be flagged. An empty input gives a count of 0 and zeros.
 */
RunSummary summarize_runs(const std::vector<double> &values);

// The median absolute deviation as a percentage of the median; 0 when the
// median is not above 0.
double mad_percent(const RunSummary &summary);

// How many of the values are outliers.
int outlier_count(const RunSummary &summary);

struct UTestResult {
    double u = 0.0;       // U of the first sample
    double p_value = 1.0; // two-sided
    bool exact = false;
};

// Two-sided Mann-Whitney U test. Up to 60 values in all, the p-value is
// exact: the share of all splits of the pooled values (ties take mid-ranks)
// whose rank sum lies at least as far from its mean as the observed one.
// Beyond that it is the normal approximation with tie and continuity
// corrections. An empty sample, or all values equal, gives p = 1.
UTestResult mann_whitney_u(const std::vector<double> &first, const std::vector<double> &second);

} // namespace sweep

#endif
