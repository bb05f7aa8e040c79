// Verdict rules and their calibrated defaults.
#include "sweep/judging/verdict.h"

namespace sweep {

// Set from A/A and A/B sweeps on this machine; see tools/calibration/README.md.
// Between separate sweeps the medians of one build lay 10 % apart one time
// in ten: a smaller change cannot be told from the drift, and with the
// drift's 3 % added to the interval a threshold of 10 % leaves the same
// within reach (a threshold at or below the drift would not).
const double default_paired_noise_percent = 0.5;
const double default_unpaired_noise_percent = 3.0;
const double default_separate_noise_percent = 10.0;
const double default_drift_percent = 3.0;
// The medians of one build lay 12.2 and 12.7 % apart at the 95th percentile
// of two calibrations (tools/calibration/README.md): a shift of the whole
// sweep, which the overall line over many cells cannot average away.
const double default_sweep_drift_percent = 12.7;

const char *verdict_name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::faster:
        return "faster";
    case Verdict::slower:
        return "slower";
    case Verdict::same:
        return "same";
    case Verdict::inconclusive:
        break;
    }
    return "inconclusive";
}

Verdict verdict_for(const RatioInterval &interval, double noise_percent)
{
    if (!interval.reaches_confidence)
        return Verdict::inconclusive;
    double noise = noise_percent / 100.0;
    if (interval.low > 1.0 + noise)
        return Verdict::faster;
    if (interval.high < 1.0 - noise)
        return Verdict::slower;
    if (interval.low >= 1.0 - noise && interval.high <= 1.0 + noise)
        return Verdict::same;
    return Verdict::inconclusive;
}

bool wholly_slower(const RatioInterval &interval, double percent)
{
    return interval.high < 1.0 - percent / 100.0;
}

RatioInterval widened_by_drift(const RatioInterval &interval, double drift_percent)
{
    double factor = 1.0 + drift_percent / 100.0;
    RatioInterval widened = interval;
    widened.low = interval.low / factor;
    widened.high = interval.high * factor;
    return widened;
}

} // namespace sweep
