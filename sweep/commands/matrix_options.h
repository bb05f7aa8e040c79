// The options a sweep and a validation share: the matrix of axes, the run
// time, the output directory and the probe, and their checks.
#ifndef SPRITEBENCH_SWEEP_COMMANDS_MATRIX_OPTIONS_H
#define SPRITEBENCH_SWEEP_COMMANDS_MATRIX_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sweep/cli/options.h"
#include "sweep/model/axes.h"

namespace sweep {

// The axes and the seed as typed, checked once CLI11 has split them.
struct OptionTexts {
    std::vector<std::vector<std::string>> axes;
    std::string seed;
    std::string placement_seed;
    std::vector<std::string> frames = {"1", "2", "100"};
    std::string run_frames;
    std::string warmup_frames;
    std::string cache_i1, cache_d1, cache_ll;
    std::string jobs;
    std::string shard;
    std::string profile_functions;
    std::string count_threads;
    std::string trace = "slowest";
    std::vector<std::string> environment;
    bool until_given = false;
    bool max_time_given = false;

    OptionTexts()
    {
        for (const Axis &row : sweep::axes())
            axes.push_back(row.defaults);
    }
};

// The matrix options, one per row of the table of axes, and the run's
// time, timeouts, output directory and probe.
void add_matrix_options(CLI::App &app, SweepOptions &sweep, OptionTexts &texts);

// The axes' values, times, runs, seeds, trace, --until and the stutter
// threshold, once CLI11 has parsed them.
void check_sweep(const OptionTexts &texts, SweepOptions &sweep);

// The axes a program does not take keep one value, the first of their
// defaults, when only programs are run and none is given.
void keep_one_value_for_programs(const CLI::App &command, const SweepOptions &sweep, OptionTexts &texts);

// The probe hands the seed to srand, which takes 32 bits: nullopt for "".
std::optional<std::uint32_t> placement_seed_from(const std::string &text);

} // namespace sweep

#endif
