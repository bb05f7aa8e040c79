// The checked options of a sweep and of compare: plain records that the
// later stages take, with nothing in them from those stages.
#ifndef SPRITEBENCH_SWEEP_CLI_OPTIONS_H
#define SPRITEBENCH_SWEEP_CLI_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/model/settings.h"
#include "sweep/model/values.h"

namespace sweep {

// The values of every axis, by its place in the table: as given for the
// benchmarks and images ([NAME=]PATH) and the runtimes, whose set-up names
// them; checked and written as keys write them for the others.
struct MatrixAxes {
    std::vector<std::vector<std::string>> values = std::vector<std::vector<std::string>>(axes().size());
    std::vector<std::string> &of(const Axis &row) { return values[row.index]; }
    const std::vector<std::string> &of(const Axis &row) const { return values[row.index]; }
    std::vector<std::string> &of(AxisId id) { return of(axis(id)); }
    const std::vector<std::string> &of(AxisId id) const { return of(axis(id)); }
};

// One level of the simulated cache in counted runs, as valgrind takes it.
struct CacheLevel {
    long long size;    // bytes
    int associativity; // ways
    int line;          // bytes
};

/*
 * The cache callgrind simulates: fixed, so that counts do not depend on the
 * host's caches and compare between machines; recorded in the summary. The
 * default is a common desktop core: 32 KiB 8-way L1s, an 8 MiB 16-way last
 * level, 64-byte lines.
 */
struct CacheGeometry {
    CacheLevel i1 = {32768, 8, 64};
    CacheLevel d1 = {32768, 8, 64};
    CacheLevel ll = {8388608, 16, 64};
};

// Which threads a counted run's counts are: the main thread's alone, each
// other thread counted apart and kept beside it (a runtime's background
// threads do work that depends on the real time), or all of them together.
enum class CountedThreads { main, all };

// Running each run under callgrind and counting its frames.
struct CountedOptions {
    bool enabled = false;
    std::uint64_t warmup_frames = 2; // presented before the count starts
    // The run's clocks advance by 1/virtual_fps s a frame, not with the time
    // that passes (slowly, under callgrind): a runtime that presents or skips
    // a frame by the clock then does the same work in every run.
    int virtual_fps = 60;
    // The moment the virtual clock starts from, in seconds since 1970
    // (2000-01-01 00:00:00 UTC): a seed taken from the time is the same in
    // every run.
    long long clock_start = 946684800;
    CountedThreads threads = CountedThreads::main;
    CacheGeometry cache;
    std::string valgrind = "valgrind";
    int profile_functions = 10; // top functions per cell
    std::string cost_model;     // a calibration.json whose model prices the frames, "" for none
};

// One more run of each cell after the sweep's, timed and sampled by perf.
struct NativeProfileOptions {
    bool enabled = false;
    std::string perf = "perf";
};

// The K-th of N slices of the plan (1-based); 1 of 1 is the whole plan.
struct Shard {
    int index = 1;
    int count = 1;
};

// The settings the summary records (sweep/model/settings.h), and the rest.
struct SweepOptions : SweepSettings {
    MatrixAxes axes;
    double startup_seconds = 30.0; // for the benchmark to reach its frame loop
    bool force = false;            // an output directory that is not empty is cleared of the sweep's files
    std::string output_dir;        // "" for sweep-DATE-TIME in the working directory
    std::string cpus;              // "" for any core, "auto", or a list such as "2-3"

    std::string probe; // "" for libspritebench-probe.so beside this executable
    TraceChoice trace;
    // --until: rounds are added after the planned ones until every compared
    // cell is decided or its interval narrower than this percentage (0:
    // off), for at most max_seconds of the sweep's time.
    double until_percent = 0.0;
    double max_seconds = 600.0;
    // --program: NAME=COMMAND, each a value of the benchmark axis that is
    // an SDL 1.2 program printing no report (set-up splits and checks it).
    std::vector<std::string> programs;
    // --input's key presses and clicks after given frames in the probe's
    // form (sweep/cli/input_script.h); as given, it is the setting input.
    std::string probe_input;
    CountedOptions counted;
    NativeProfileOptions native_profile;
    int jobs = 1; // counted runs at a time
    Shard shard;
    // --env: variables set in every run, name and value, on top of the
    // sweep's environment, or for counted runs of their clean one.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Joining the output directories of a sharded sweep into one.
struct MergeOptions {
    std::vector<std::string> inputs;
    std::string output_dir;
    bool force = false;
};

/*
 * A calibration: the plan counted, then timed on pinned cores with runs
 * paired by round (runs, run time, cores and warm-ups in sweep; frames is
 * the counted runs' frames), both sweeps' outputs and the calibration in
 * sweep.output_dir.
 */
struct CalibrateOptions {
    SweepOptions sweep;
    std::uint64_t counted_frames = 10;
    // Fit again from the two sweeps an earlier calibration left in
    // sweep.output_dir, running nothing.
    bool refit = false;
    // The cost model to fit by name; empty: per_library.
    std::string model;
    CalibrateOptions()
    {
        sweep.runs = 6;
        sweep.run_seconds = 1.0;
    }
};

// A validation: every configuration once on every runtime, the screen
// captured at the same frames from the same sprite placement.
struct ValidateOptions {
    // Axes, timeouts, paths; runs and order unused. A run lasts until its
    // last frame is captured, and run_seconds is the longest that may take.
    SweepOptions sweep;
    std::vector<std::uint64_t> frames = {1, 2, 100};
    std::uint32_t placement_seed = 1;
    ValidateOptions() { sweep.run_seconds = 30.0; }
};

// The frames subcommand: a frame-time file as CSV.
struct FramesOptions {
    std::string file;
    std::string output; // "" for the standard output
};

struct CompareOptions {
    std::vector<std::string> files; // "FILE" or "LABEL=FILE", the baseline first
    std::string by;                 // "" or an axis's name: compare within one file
    std::string baseline;           // with by: the baseline value, "" for the first
    bool noise_given = false;
    double noise_percent = 0.0; // when given; otherwise the mode's default
    bool drift_given = false;
    double drift_percent = 0.0;
    std::string json_path;
    std::string markdown_path;
    std::string html_path; // where to write the comparison as a page, or ""
    bool gate = false;
    double fail_if_slower_percent = 0.0;
    bool fail_if_inconclusive = false; // the gate also fails on cells it could not decide
    // A row of the table of measures, compared run by run (counted
    // summaries: when not given, their lead, estimated_cycles).
    std::string measure = frame_rate_measure().name;
    bool measure_given = false;
    int functions = 5; // counted: the functions whose cost changed most, per compared cell
};

// The history subcommand: history add|show|export|report|check|accept.
enum class HistoryAction { add, show, export_files, report, check, accept };

struct HistoryOptions {
    HistoryAction action = HistoryAction::show;
    std::string store = "spritebench-history.sqlite";
    std::vector<std::string> sources; // add: summaries or sweep directories
    std::string commit;               // add: "" for HEAD where in a git work tree; accept: the step's
    std::string label;
    std::string reference;    // add: the benchmark of each sweep the others are paired with
    bool check = false;       // add: then check, as history check does
    std::string cell_pattern; // shell pattern over cell keys, "" for all
    std::string measure;      // "" for all (check: the one compare takes by default)
    std::string json_path;    // export
    std::string csv_path;
    std::string output_dir; // report
    double fail_if_slower_percent = 0.0;
    bool drift_given = false;
    double drift_percent = 0.0;
    bool pass_first_entries = false; // check: 0, not 2, while every series is too short to judge
};

// The shortest run time the sweep accepts, in seconds. The benchmark
// counts millisecond ticks, so this keeps the rounding under 2 %.
constexpr double minimum_run_seconds = 0.05;

} // namespace sweep

#endif
