// A calibration of the counted cost models against one machine's time:
// the same cells timed and counted, each cell's native and modelled cost,
// the pairs of cells a user compares with their ratios by each model, and
// the fitted model, kept as a file a counted sweep can name.
#ifndef SPRITEBENCH_SWEEP_CALIBRATION_H
#define SPRITEBENCH_SWEEP_CALIBRATION_H

#include <string>
#include <vector>

#include "sweep/counted/cost_model.h"
#include "sweep/model/context.h"
#include "sweep/model/results.h"

namespace sweep {

struct CalibrationCell {
    std::string key;
    Cell cell{};
    std::vector<double> native_seconds; // a frame, per timed run
    std::vector<int> rounds;            // of those runs
    double native = 0.0;                // their median
    double estimated_cycles = 0.0;      // the fixed formula, a frame
    double modelled = 0.0;              // the fitted model, fitted to every cell
    double left_out = 0.0;              // the model fitted without this cell
    std::vector<LibraryCost> libraries;
    std::vector<SdlCallCost> sdl_calls;
    std::string program; // the file name of the benchmark's program
};

// Two cells that differ in one axis, candidate over baseline in cost.
struct CalibrationPair {
    std::string axis;
    std::size_t baseline = 0; // indices into the cells
    std::size_t candidate = 0;
    double native = 0.0; // Hodges-Lehmann estimate of the per-round ratios
    double native_low = 0.0;
    double native_high = 0.0;
    double confidence = 0.0; // the coverage the interval reaches
    double fixed = 0.0;      // ratio of estimated cycles
    double left_out = 0.0;   // ratio of the leave-one-out predictions
};

// How far a model's ratios were from the native ones over the pairs, in
// percent of the native ratio, and how often it put a pair the other way
// round where the native interval left no doubt (excluded 1).
struct ModelError {
    double worst_percent = 0.0;
    double rms_percent = 0.0;
    int inverted = 0;
};

struct Calibration {
    std::string version; // of spritebench-sweep that made it
    std::string date;    // UTC, when the timed runs started
    MachineFacts machine;
    std::vector<std::string> command_line;
    int timed_runs = 0;
    double run_seconds = 0.0;
    std::string cpus;
    std::uint64_t counted_frames = 0;
    CostModel model;
    std::vector<CalibrationCell> cells;
    std::vector<CalibrationPair> pairs;
    ModelError fixed_error;
    ModelError model_error; // of its leave-one-out ratios
};

constexpr int calibration_file_version = 1;

/*
 * The calibration of a timed and a counted sweep of one plan: the cells
 * both measured (matched by key), the model fitted to them (per_library or
 * per_call_depth, by name), every pair of cells that differ in one axis,
 * and the errors. Throws Error when fewer than three cells were both timed
 * and counted, or for another model's name.
 */
Calibration calibrate(const SweepSummary &timed, const SweepSummary &counted,
                      const std::string &model = library_model_name);

// The model's error in percent of a ratio: 100 (model / native - 1).
double ratio_error_percent(double model, double native);

// calibration.json, and a calibration read back from one: the strict reader
// refuses a file that is not one, naming the file and the key.
std::string calibration_json(const Calibration &calibration);
Calibration read_calibration(const std::string &path);

// "per_library (fitted 2027-01-02 on HOST: leave-one-out error of cell
// pairs 30.0 % rms, 180.2 % at worst)", for outputs naming the model.
std::string model_summary(const Calibration &calibration);

} // namespace sweep

#endif
