// What a process used, as the process layer reads it and a run keeps it.
#ifndef SPRITEBENCH_SWEEP_RESOURCE_USAGE_H
#define SPRITEBENCH_SWEEP_RESOURCE_USAGE_H

namespace sweep {

// What the child used, from wait4: it and those of its descendants it
// waited for.
struct ResourceUsage {
    double user_seconds = 0.0;
    double system_seconds = 0.0;
    long max_rss_kib = 0; // the largest resident set of any of them
    long voluntary_switches = 0;
    long involuntary_switches = 0;
};

} // namespace sweep

#endif
