// The checked options of a sweep and of compare: plain records that the
// later stages take, with nothing in them from those stages.
#ifndef SPRITEBENCH_SWEEP_CLI_OPTIONS_H
#define SPRITEBENCH_SWEEP_CLI_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sweep/cli/axes.h"

namespace sweep {

// Benchmark flags, as bits so that a set has one canonical order.
enum BenchmarkFlag : unsigned {
    flag_hw = 1u << 0,
    flag_flip = 1u << 1,
    flag_fast = 1u << 2,
    flag_fullscreen = 1u << 3,
};

struct ScreenSize {
    int width;
    int height;
};

// The values of every axis, by AxisId: as given for the benchmarks and
// images ([NAME=]PATH) and the runtimes, whose set-up names them; checked
// and written as keys write them for the others.
struct MatrixAxes {
    std::vector<std::vector<std::string>> values = std::vector<std::vector<std::string>>(axis_count);
    std::vector<std::string> &of(AxisId id) { return values[static_cast<std::size_t>(id)]; }
    const std::vector<std::string> &of(AxisId id) const { return values[static_cast<std::size_t>(id)]; }
};

struct SweepOptions {
    MatrixAxes axes;
    double run_seconds = 2.0;
    int warmups = 1;
    int runs = 9;
    double timeout_seconds = 5.0;
    double startup_seconds = 30.0; // for the benchmark to reach its frame loop
    std::uint64_t seed = 0;
    bool sequential = false;
    bool force = false;     // an output directory that is not empty is cleared of the sweep's files
    std::string output_dir; // "" for sweep-DATE-TIME in the working directory
    std::string cpus;       // "" for any core, "auto", or a list such as "2-3"

    std::string probe;                           // "" for libspritebench-probe.so beside this executable
    bool frame_times = false;                    // every run's frame times, through the probe
    std::optional<std::uint32_t> placement_seed; // the sprites' seed in every run, through the probe
    std::vector<std::string> command_line;
};

// A validation: every configuration once on every runtime, the screen
// captured at the same frames from the same sprite placement.
struct ValidateOptions {
    SweepOptions sweep; // axes, run time, timeout, paths; runs and order unused
    std::vector<std::uint64_t> frames = {1, 2, 100};
    std::uint32_t placement_seed = 1;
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
};

// The shortest run time the sweep accepts, in seconds. The benchmark
// counts millisecond ticks, so this keeps the rounding under 2 %.
constexpr double minimum_run_seconds = 0.05;

} // namespace sweep

#endif
