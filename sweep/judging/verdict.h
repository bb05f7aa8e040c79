// The verdict on a compared cell from the interval of its ratio and a noise
// threshold, the slowdown gate's test, and the defaults that A/A
// measurements on this machine gave (tools/calibration/).
#ifndef SPRITEBENCH_SWEEP_JUDGING_VERDICT_H
#define SPRITEBENCH_SWEEP_JUDGING_VERDICT_H

namespace sweep {

enum class Verdict { faster, slower, same, inconclusive };

const char *verdict_name(Verdict verdict);

// Defaults of --noise for comparisons paired within one sweep, unpaired
// within one sweep and between separate sweeps, and of --drift, in percent.
extern const double default_paired_noise_percent;
extern const double default_unpaired_noise_percent;
extern const double default_separate_noise_percent;
extern const double default_drift_percent;
// The drift of a whole sweep against another, which widens the overall line
// between separate sweeps once (sweep/compare/overall.h), in percent.
extern const double default_sweep_drift_percent;

// A confidence interval of the ratio candidate / baseline (below 1 is slower).
struct RatioInterval {
    double low = 1.0;
    double high = 1.0;
    bool reaches_confidence = false; // enough runs for the coverage asked
};

/*
 * As criterion decides: faster or slower only when the whole interval lies
 * beyond the noise threshold on that side, the same when it lies within
 * it, inconclusive otherwise and whenever the runs are too few for the
 * interval's coverage.
 */
Verdict verdict_for(const RatioInterval &interval, double noise_percent);

// Whether the whole interval lies more than percent below a ratio of 1.
bool wholly_slower(const RatioInterval &interval, double percent);

/*
 * Between separate sweeps a shift of the whole sweep adds to the noise of
 * its runs, and more runs do not shrink it: the interval is widened on
 * both sides by the drift, as a factor (a ratio's log moves by log(1 + d)).
 */
RatioInterval widened_by_drift(const RatioInterval &interval, double drift_percent);

} // namespace sweep

#endif
