// The context of a sweep as one record: the machine its figures depend on,
// the runtimes and drivers it found, its settings and its times. The
// summary writes it and reads it back; the pages and compare take it.
#ifndef SPRITEBENCH_SWEEP_CONTEXT_H
#define SPRITEBENCH_SWEEP_CONTEXT_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/model/settings.h"

namespace sweep {

struct MachineFacts {
    std::string hostname;
    std::string cpu_model;
    long cores = 0;        // the cores the sweep may run on (its CPU affinity)
    long cores_online = 0; // the machine's, where more than those; 0 when the same or unknown
    std::string os;
    std::string kernel;
    std::string machine; // the architecture, as uname says it
};

struct RuntimeFacts {
    std::string name;
    std::string dir;
    std::string library;
    std::string version; // SDL's, as the library reports it
};

struct DriverFacts {
    std::string name;
    std::string sdl_driver;
    std::string display;
    std::string xvfb_screen; // for xvfb: "1920x1080x24"
};

// The cores the runs used and what the machine did meanwhile.
struct CpuFacts {
    std::string requested; // "" when not asked for
    bool pinned = false;
    std::string used;                                       // a list such as "2-3"
    std::map<std::string, std::uint64_t> device_interrupts; // per core
    std::vector<double> load_before;
    std::vector<double> load_after;
    std::map<std::string, std::string> governors; // per core
};

// How a counted sweep counted (--counted): recorded so that its counts can
// be compared with another's only where they mean the same.
/*
 * The cost model a counted sweep priced its frames with (--cost-model): a
 * calibration's fitted model, where it came from, and its measured error
 * (leave-one-out, over the calibration's pairs of cells) beside the fixed
 * formula's over the same pairs.
 */
struct CostModelFacts {
    std::string name;
    std::string file;    // the calibration, as given
    std::string fitted;  // when its timed runs started, UTC
    std::string machine; // the host it was fitted on
    std::vector<std::string> terms;
    std::vector<double> weights; // native seconds per unit of each term
    double rms_percent = 0.0;
    double worst_percent = 0.0;
    double fixed_rms_percent = 0.0;
    double fixed_worst_percent = 0.0;
};

struct CountedFacts {
    std::uint64_t warmup_frames = 0;
    std::uint64_t frames = 0; // counted per run, after the warm-up frames
    int jobs = 0;             // runs at a time
    std::string i1, d1, ll;   // the simulated caches, "SIZE,WAYS,LINE"
    int virtual_fps = 0;      // the runs' virtual clock; 0: the real one (older sweeps)
    // The moment the virtual clock starts from, seconds since 1970; 0: the
    // real time at each run's start (older sweeps).
    long long clock_start = 0;
    // The threads counted: "main" (the main thread's alone, the others
    // apart) or "all" (together, as older sweeps counted).
    std::string threads = "all";
    std::optional<CostModelFacts> cost_model = std::nullopt;
};

/*
 * --until: the rounds added one at a time were looked at on a schedule,
 * each look spending part of the 5 % of false verdicts (sweep/until.h);
 * the comparisons of the sweep's summary take their intervals at the last
 * look's confidence.
 */
struct UntilFacts {
    double percent = 0.0;     // --until
    int looks = 0;            // the looks made, the last one included
    int rounds = 0;           // the rounds at the last look
    double confidence = 0.95; // of the intervals at the last look
};

// The settings (sweep/model/settings.h) start unset: a sweep records its
// own, a summary gives them back.
struct SweepContext : SweepSettings {
    SweepContext() : SweepSettings(unset_settings()) {}
    std::string tool = "spritebench-sweep";
    MachineFacts machine;
    std::vector<RuntimeFacts> runtimes;
    std::vector<DriverFacts> video_drivers;
    // The values of the axes with a context key (sweep/model/axes.h), as
    // given, by that key: "depths" and so on.
    std::vector<std::pair<std::string, std::vector<std::string>>> axis_values;
    std::string trace; // which run each cell's trace shows: "slowest", "median", "run N"
    std::optional<CountedFacts> counted;
    int shard_index = 1; // --shard K/N; 1 of 1 for a whole plan
    int shard_count = 1;
    std::string benchmark; // the first benchmark's path
    std::string image;     // the first image's path
    std::string probe;
    std::string inherited_ld_library_path;
    // --env: the variables every run was given, name and value.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string started; // UTC, ISO 8601
    std::string finished;
    bool interrupted = false;
    std::optional<CpuFacts> cpus; // once the runs are over
    std::vector<std::string> warnings;
    std::optional<UntilFacts> until;
};

// "2024-05-01T10:00:00.123Z": now, to the millisecond.
std::string utc_timestamp();

// A moment in seconds since the epoch as ISO 8601 in UTC:
// "2024-05-01T10:00:00Z", or with milliseconds (0-999) "...:00.123Z".
std::string iso_utc(long long seconds, int milliseconds = -1);

// "host (CPU model)", or whichever of the two is known.
std::string machine_name(const MachineFacts &machine);

// What a run lasted: "500 frames", for counted runs "2 warm-up and 10
// counted frames", or for timed runs `seconds` (the run time as the output
// writes numbers) and " s".
std::string run_length_text(const SweepContext &context, const std::string &seconds);

// The cores the sweep could use: "15", or "3 of 15" where its affinity
// left out some of the machine's.
std::string cores_text(const MachineFacts &machine);

// The variables of --env as "NAME=VALUE NAME=VALUE", or "none".
std::string environment_text(const SweepContext &context);

// The clock of counted runs: "a virtual clock of 60 frames a second", or
// "the real clock".
std::string clock_text(const CountedFacts &counted);
// "the main thread's (the others apart)", "all together"
std::string threads_text(const CountedFacts &counted);

/*
 * What values of two sweeps must share to be compared as values of one
 * thing, as (what, value) facts in a fixed order: for counted sweeps the
 * frames counted, the warm-up frames, the simulated caches and the clock
 * (counts do not depend on the machine); for timed ones the machine and
 * what a run lasted.
 */
struct SetupFact {
    std::string what;
    std::string value;
    bool operator==(const SetupFact &other) const { return what == other.what && value == other.value; }
};
std::vector<SetupFact> measuring_setup(const SweepContext &context);

// The facts that differ between two set-ups, "frames 10 against 100; ...",
// or "" when none does.
std::string setup_difference(const std::vector<SetupFact> &before, const std::vector<SetupFact> &after,
                             const char *joining = " against ");

} // namespace sweep

#endif
