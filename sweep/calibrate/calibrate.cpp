// Running a calibration's two sweeps and writing what they say.
#include "sweep/calibrate/calibrate.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/summary/reader.h"

namespace sweep {

namespace fs = std::filesystem;

// Starts from a copy of the caller's sweep, as timed_sweep_options does, so a setting neither
// function overrides is the same in both sweeps. Only the copy changes, so run_calibration can
// derive both from one CalibrateOptions in either order.
SweepOptions counted_sweep_options(const CalibrateOptions &options)
{
    SweepOptions counted = options.sweep;
    counted.counted.enabled = true;
    counted.frames = options.counted_frames;
    counted.runs = 2;
    counted.warmups = 0;
    // Raises a short limit but keeps a longer one: 30 becomes 600, 900 stays 900.
    counted.timeout_seconds = std::max(counted.timeout_seconds, 600.0);
    // A CPU list from the caller therefore applies to the timed sweep only.
    counted.cpus.clear();
    // The same constant as in timed_sweep_options, so a seed in the caller's options affects
    // neither sweep.
    counted.placement_seed = 1;
    // A directory of its own keeps this sweep's summary.json from overwriting the timed one;
    // run_calibration reads it back from the same path, also when refitting.
    counted.output_dir = (fs::path(options.sweep.output_dir) / "counted").string();
    return counted;
}

// Runs, warm-ups, timeout and CPU list stay as the caller gave them; the frame and job counts do
// not.
SweepOptions timed_sweep_options(const CalibrateOptions &options)
{
    SweepOptions timed = options.sweep;
    timed.counted.enabled = false;
    timed.frames = 0;
    timed.jobs = 0;
    timed.placement_seed = 1;
    timed.output_dir = (fs::path(options.sweep.output_dir) / "timed").string();
    return timed;
}

namespace {

std::string ratio_text(double ratio)
{
    return fmt::format("{:.3f}", ratio);
}

// Takes times as well as ratios, as long as both arguments share a unit. The plus in the format
// keeps the sign on positive errors: 2.04 gives "+2.0 %".
std::string error_text(double model, double native)
{
    return fmt::format("{:+.1f} %", ratio_error_percent(model, native));
}

} // namespace

std::string calibration_tables(const Calibration &calibration)
{
    std::string out;
    out += "| Cell | Native µs a frame | Estimated cycles a frame | Model µs (left out) | Model error |\n";
    out += "| --- | ---: | ---: | ---: | ---: |\n";
    // Native and left-out times are held in seconds, so a frame of 0.0025 prints as 2500.0 µs.
    for (const CalibrationCell &cell : calibration.cells)
        out += fmt::format("| {} | {:.1f} | {:.0f} | {:.1f} | {} |\n", cell.key, 1e6 * cell.native,
                           cell.estimated_cycles, 1e6 * cell.left_out, error_text(cell.left_out, cell.native));
    out += "\nCost ratios, candidate over baseline (native: runs paired by round, Hodges-Lehmann estimate and "
           "interval):\n\n";
    out += "| Axis | Candidate | Baseline | Native (interval) | Estimated cycles | Error | Model (left out) | "
           "Error |\n";
    out += "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: |\n";
    // Candidate and baseline are indices into calibration.cells, so pairs must stay with the cells
    // they were built from. Confidence is a fraction: 0.95 prints as 95 %.
    for (const CalibrationPair &pair : calibration.pairs)
        out += fmt::format("| {} | {} | {} | {} ({} to {}, {:.0f} %) | {} | {} | {} | {} |\n", pair.axis,
                           calibration.cells[pair.candidate].key, calibration.cells[pair.baseline].key,
                           ratio_text(pair.native), ratio_text(pair.native_low), ratio_text(pair.native_high),
                           100.0 * pair.confidence, ratio_text(pair.fixed), error_text(pair.fixed, pair.native),
                           ratio_text(pair.left_out), error_text(pair.left_out, pair.native));
    auto summary = [&](const std::string &name, const ModelError &error) {
        return fmt::format("- {}: {:.1f} % rms, {:.1f} % at worst over {} pairs; {} put the other way round "
                           "where the native interval excludes 1\n",
                           name, error.rms_percent, error.worst_percent, calibration.pairs.size(), error.inverted);
    };
    out += "\nError of each model's ratios against the native ones:\n\n";
    out += summary("estimated cycles (the fixed formula)", calibration.fixed_error);
    out += summary(calibration.model.name + ", fitted without the cells it predicts", calibration.model_error);
    out += "\nThe " + calibration.model.name + " weights, native ns per estimated cycle:";
    // Terms and weights run in parallel, one weight for each term. The factor turns seconds into
    // nanoseconds: 2.5e-10 prints as 0.2500.
    for (std::size_t i = 0; i < calibration.model.terms.size(); ++i)
        out += fmt::format(" {} {:.4f}{}", calibration.model.terms[i], 1e9 * calibration.model.weights[i],
                           i + 1 < calibration.model.terms.size() ? "," : "\n");
    return out;
}

// A sweep's non-zero status is passed on at once, before any calibration file is written;
// directory trouble is thrown as Error instead.
int run_calibration(const CalibrateOptions &options, const SweepRunner &sweep, std::ostream &out)
{
    // With an empty path the two sub-directories would land directly in the working directory.
    if (options.sweep.output_dir.empty())
        throw Error("calibrate writes its sweeps and calibration.json into -o DIR; give one");
    fs::path dir(options.sweep.output_dir);
    std::error_code error;
    // The error code is tested rather than the result, which is false for a directory that already
    // exists.
    fs::create_directories(dir, error);
    if (error)
        throw Error("cannot make " + dir.string() + ": " + error.message());
    SweepOptions counted = counted_sweep_options(options);
    SweepOptions timed = timed_sweep_options(options);
    // A refit runs no sweep and relies on the summary.json files an earlier calibration left in
    // both sub-directories.
    if (!options.refit) {
        if (int status = sweep(counted); status != 0)
            return status;
        if (int status = sweep(timed); status != 0)
            return status;
    }
    // Timed comes first, counted second; both have the same type, so the compiler would not notice
    // a swap.
    Calibration calibration = calibrate(read_summary((fs::path(timed.output_dir) / "summary.json").string()),
                                        read_summary((fs::path(counted.output_dir) / "summary.json").string()),
                                        options.model.empty() ? library_model_name : options.model);
    // Built once, before either file is written, so the Markdown file and the printed output carry
    // the same tables.
    std::string tables = calibration_tables(calibration);
    write_file_atomically((dir / "calibration.json").string(), calibration_json(calibration));
    write_file_atomically((dir / "calibration.md").string(),
                          "# Calibration: " + model_summary(calibration) + "\n\n" + tables);
    out << "\nCalibration of the counted cost against this machine's time:\n\n" << tables;
    out << "\nOutput: " << (dir / "calibration.json").string()
        << " (name it with --cost-model in a counted sweep), " << (dir / "calibration.md").string() << ", "
        << timed.output_dir << ", " << counted.output_dir << "\n";
    return 0;
}

} // namespace sweep
