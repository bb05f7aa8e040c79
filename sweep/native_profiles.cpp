// The sampled run of each cell, and perf script's reading of it.
#include "sweep/native_profiles.h"

#include <csignal>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/process/interrupts.h"
#include "sweep/process/process.h"
#include "sweep/run/native_profile.h"
#include "sweep/run/report.h"
#include "sweep/run/run_request.h"
#include "sweep/run/unwind_ranges.h"
#include "sweep/text.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// The samples of one sampled run, read by perf script; throws Error.
NativeProfile read_samples(const std::string &perf, const std::string &data_file, const RunResult &run,
                           int profile_functions)
{
    Launch launch;
    launch.program = perf;
    launch.arguments = perf_script_arguments(data_file);
    launch.out = Output::capture;
    launch.err = Output::capture;
    Process script(launch);
    ProcessEnd end = script.wait();
    // Anything but a normal exit with status 0 is a failure. Stderr is captured so that its first
    // line can say why.
    if (!end.exited || end.exit_status != 0)
        throw Error("perf script failed: " + cut_text(first_line(script.err())));
    // Functions without a symbol (stripped libraries) are named by the
    // unwind range that holds them, as the counted profile names them.
    UnwindRanges ranges;
    // The two clocks of the run bound the samples to its frame loop. The lambda holds ranges by
    // reference, so ranges has to be declared before the call and live through it.
    NativeProfile profile = parse_perf_script(
        script.out(), run.loop_start_clock, run.loop_end_clock, profile_functions,
        [&ranges](const std::string &object, std::uint64_t address) -> std::optional<std::uint64_t> {
            std::optional<AddressRange> range = ranges.holding(object, address);
            return range ? std::optional<std::uint64_t>(range->start) : std::nullopt;
        });
    // A profile without samples becomes an Error, which sampled_run turns into the cell's failure
    // reason instead of an empty profile being kept.
    if (profile.samples == 0)
        throw Error("perf took no samples of the frame loop");
    return profile;
}

/*
 * One sampled run read into a profile, or none with *failure saying why;
 * its samples' file is removed either way.
 */
std::optional<NativeProfile> sampled_run(const SweepOptions &options, const RunRequest &sampled,
                                         const std::string &data_file, std::string *failure)
{
    RunResult run = run_benchmark(sampled);
    // perf ends by the SIGTERM that ends the run, raised again once the
    // benchmark has ended by it too and the samples are written.
    bool whole = run.outcome == RunOutcome::ok || (run.signal == SIGTERM && run.report.has_frame_rate);
    std::optional<NativeProfile> profile;
    // The text starts with the outcome's name; the reason and the stderr line are added only where
    // they are not empty.
    if (!whole) {
        *failure = "the sampled run " + std::string(outcome_name(run.outcome)) +
                   (run.reason.empty() ? "" : ": " + run.reason) +
                   (run.stderr_line.empty() ? "" : " (" + run.stderr_line + ")");
    } else {
        // Caught here so that one cell's unreadable samples do not end the profiles of the cells
        // after it.
        try {
            profile = read_samples(options.native_profile.perf, data_file, run, options.counted.profile_functions);
        } catch (const Error &error) {
            *failure = error.what();
        }
    }
    // The overload with an error code does not throw when a file is missing, as it may be after a
    // failed run. perf record renames an existing output file to ".old", hence the second removal.
    std::error_code error;
    fs::remove(data_file, error);
    fs::remove(data_file + ".old", error);
    return profile;
}

} // namespace

void take_native_profiles(const SweepOptions &options, const SweepSetup &setup, SweepResults *results,
                          std::ostream &err)
{
    RunSettings timed = run_settings(options);
    // Counting is switched off and the frame count cleared, because this run is measured on the
    // wall clock for run_seconds even in a counted sweep.
    timed.counted.enabled = false;
    timed.frames = 0;
    // One successful run that was not a warm-up is enough to qualify a cell; a cell with good
    // warm-ups only is skipped.
    std::vector<bool> measured(results->cells.size(), false);
    for (const RunRecord &run : results->runs)
        if (run.result.outcome == RunOutcome::ok && !run.warmup)
            measured[static_cast<size_t>(run.cell)] = true;
    // Every cell and attempt uses this one file, so the runs must not overlap; sampled_run removes
    // it before the next one starts.
    std::string data_file = (fs::absolute(setup.output_dir) / ".native-profile.data").string();
    int cells = static_cast<int>(results->cells.size());
    for (int i = 0; i < cells && !interrupt_requested(); ++i) {
        if (!measured[static_cast<size_t>(i)])
            continue;
        err << fmt::format("spritebench-sweep: sampling cell {}/{} on the wall clock ({:g} s)\n", i + 1, cells,
                           timed.run_seconds)
            << std::flush;
        RunRequest request = request_for(timed, setup, results->cells[static_cast<size_t>(i)], ProbeRequest());
        std::string failure;
        for (int attempt = 1; attempt <= native_profile_attempts && !interrupt_requested(); ++attempt) {
            std::optional<NativeProfile> profile =
                sampled_run(options, under_perf(request, options.native_profile.perf, data_file), data_file,
                            &failure);
            // A failed attempt ends the tries for this cell. A profile kept from an earlier
            // attempt stays, and the check after the loop then records no failure.
            if (!profile)
                break;
            auto &kept = results->native_profiles;
            // Only a strictly more whole profile replaces the kept one. Attempts of 0.74, 0.80 and
            // 0.78 keep the second; 0.74 and then 0.97 stop after two, since 0.97 reaches
            // native_whole_enough.
            if (kept.count(i) == 0 || profile->whole_chains > kept[i].whole_chains)
                kept[i] = *profile;
            if (kept[i].whole_chains >= native_whole_enough)
                break;
            if (attempt < native_profile_attempts)
                err << fmt::format(
                           "spritebench-sweep: cell {}: perf unwound {:.0f} % of the samples back to main; "
                           "sampling it again\n",
                           i + 1, 100.0 * profile->whole_chains)
                    << std::flush;
        }
        // Each cell ends with a profile or a reason, not both: the reason is stored only when no
        // attempt left a profile.
        if (results->native_profiles.count(i) == 0) {
            results->native_profile_failures[i] = cut_text(failure);
            err << "spritebench-sweep: cell " << i + 1 << " has no native profile: " << cut_text(failure) << "\n"
                << std::flush;
        }
    }
}

} // namespace sweep
