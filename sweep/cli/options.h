// The checked options of a sweep and of compare: plain records that the
// later stages take, with nothing in them from those stages.
#ifndef SPRITEBENCH_SWEEP_CLI_OPTIONS_H
#define SPRITEBENCH_SWEEP_CLI_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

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

struct MatrixAxes {
    std::vector<std::string> runtimes; // as given: "system", "DIR", "NAME=DIR"
    std::vector<std::string> drivers;  // "dummy", "x11", "xvfb"
    std::vector<ScreenSize> sizes;
    std::vector<int> depths;
    std::vector<unsigned> flag_sets;
    std::vector<int> sprite_counts;
};

struct SweepOptions {
    MatrixAxes axes;
    double run_seconds = 2.0;
    int warmups = 1;
    int runs = 9;
    double timeout_seconds = 5.0;
    std::uint64_t seed = 0;
    bool sequential = false;
    bool force = false;     // an output directory that is not empty is cleared of the sweep's files
    std::string output_dir; // "" for sweep-DATE-TIME in the working directory
    std::string benchmark;  // "" for the spritebench beside this executable
    std::string image;      // "" for icon.bmp beside the benchmark
    std::vector<std::string> command_line;
};

struct CompareOptions {
    std::vector<std::string> files;
    std::string html_path; // where to write the comparison as a page, or ""
    bool gate = false;
    double fail_if_slower_percent = 0.0;
    double significance = 0.05;
};

// The shortest run time the sweep accepts, in seconds. The benchmark
// counts millisecond ticks, so this keeps the rounding under 2 %; and in a
// shorter run it may not yet have set SDL up to take SIGTERM as a quit.
constexpr double minimum_run_seconds = 0.05;

} // namespace sweep

#endif
