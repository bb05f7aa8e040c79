// The request for one run of a cell, with the frame probe's environment.
#include "sweep/run/run_request.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "probe/probe_names.h"
#include "sweep/model/axes.h"
#include "sweep/process/interrupts.h"

namespace sweep {

namespace {

// Where the probe stamps the frame ends of a fixed-work run on the wall
// clock when frame times are not kept: in the run directory.
const char *const fixed_work_frame_log = ".frame-ends.sbf";

/*
 * The probe's variables for one run. Those not wanted are unset, so that
 * values in the sweep's own environment do not reach the benchmark; the
 * probe goes in front of whatever LD_PRELOAD the sweep inherited.
 */
void add_probe_environment(const RunSettings &settings, const SweepSetup &setup, const ProbeRequest &probe,
                           RunRequest *request)
{
    auto &environment = request->environment;
    if (!setup.probe.empty()) {
        const char *inherited = std::getenv("LD_PRELOAD");
        environment.push_back(
            {"LD_PRELOAD", setup.probe + (inherited && *inherited ? std::string(":") + inherited : "")});
    }
    environment.push_back({SPRITEBENCH_PROBE_FRAME_TIMES_VARIABLE, probe.frame_log});
    environment.push_back({SPRITEBENCH_PROBE_SEED_VARIABLE,
                           settings.placement_seed ? std::to_string(*settings.placement_seed) : ""});
    environment.push_back({SPRITEBENCH_PROBE_CAPTURE_VARIABLE, probe.capture_frames});
    environment.push_back({SPRITEBENCH_PROBE_CAPTURE_DIR_VARIABLE, probe.capture_dir});
    environment.push_back(
        {SPRITEBENCH_PROBE_FRAMES_VARIABLE, settings.frames ? std::to_string(settings.frames) : ""});
    environment.push_back({SPRITEBENCH_PROBE_WARMUP_FRAMES_VARIABLE,
                           settings.counted.enabled ? std::to_string(settings.counted.warmup_frames) : ""});
    environment.push_back({SPRITEBENCH_PROBE_QUIT_LATE_VARIABLE, probe.quit_late ? "1" : ""});
    environment.push_back({SPRITEBENCH_PROBE_INPUT_VARIABLE, settings.probe_input});
    bool virtual_clock = settings.counted.enabled || settings.virtual_clock;
    environment.push_back({SPRITEBENCH_PROBE_VIRTUAL_FPS_VARIABLE,
                           virtual_clock ? std::to_string(settings.counted.virtual_fps) : ""});
    environment.push_back({SPRITEBENCH_PROBE_VIRTUAL_START_VARIABLE,
                           virtual_clock ? std::to_string(settings.counted.clock_start) : ""});
}

// The one of what the set-up resolved that has the cell's value as its
// name; the first where the axis leaves the cell unnamed (one value).
template <typename Resolved> const Resolved *named(const std::vector<Resolved> &resolved, const std::string &name)
{
    for (const Resolved &candidate : resolved)
        if (candidate.name == name)
            return &candidate;
    return name.empty() && !resolved.empty() ? &resolved.front() : nullptr;
}

} // namespace

RunSettings run_settings(const SweepOptions &options)
{
    RunSettings settings;
    settings.run_seconds = options.run_seconds;
    settings.timeout_seconds = options.timeout_seconds;
    settings.startup_seconds = options.startup_seconds;
    settings.frames = options.frames;
    settings.placement_seed = options.placement_seed;
    settings.probe_input = options.probe_input;
    settings.environment = options.environment;
    settings.counted = options.counted;
    return settings;
}

RunRequest request_for(const RunSettings &settings, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &asked)
{
    // Each axis that is not given as arguments picks, by the cell's value,
    // what the set-up resolved.
    const Benchmark *benchmark = nullptr;
    const SpriteImage *image = nullptr;
    const Runtime *runtime = nullptr;
    const DriverSetting *driver = nullptr;
    for (const Axis &row : axes()) {
        std::string value = row.text(cell);
        switch (row.reaches) {
        case Reaches::executable:
            benchmark = named(setup.benchmarks, value);
            break;
        case Reaches::sprite_image:
            image = named(setup.images, value);
            break;
        case Reaches::library_path:
            runtime = named(setup.runtimes, value);
            break;
        case Reaches::video_driver:
            driver = named(setup.drivers, value);
            break;
        case Reaches::arguments:
            break;
        }
    }

    // A fixed-work run on the wall clock is timed by the probe's clock.
    ProbeRequest probe = asked;
    bool timed_by_probe = (settings.frames > 0 && !settings.counted.enabled) || benchmark->program;
    if (timed_by_probe && probe.frame_log.empty())
        probe.frame_log = fixed_work_frame_log;
    probe.quit_late = benchmark->program;

    RunRequest request;
    request.benchmark = benchmark->path;
    request.image = image->path;
    request.arguments = benchmark_arguments(cell);
    request.environment = {
        {"SDL_VIDEODRIVER", driver->sdl_driver},
        {"LD_LIBRARY_PATH", library_path_for(*runtime, std::getenv("LD_LIBRARY_PATH"))},
    };
    if (!driver->display.empty())
        request.environment.push_back({"DISPLAY", driver->display});
    request.environment.insert(request.environment.end(), settings.environment.begin(),
                               settings.environment.end());
    add_probe_environment(settings, setup, probe, &request);
    request.run_seconds = settings.run_seconds;
    request.timeout_seconds = settings.timeout_seconds;
    request.startup_seconds = settings.startup_seconds;
    if (settings.frames > 0) {
        // Fixed work ends by itself; --timeout bounds the whole run.
        request.ends_by_itself = true;
        request.run_seconds = settings.timeout_seconds;
        request.timeout_seconds = 5.0;
    }
    if (timed_by_probe)
        request.rate_from_frame_log = probe.frame_log;
    if (benchmark->program) {
        // A program prints no report: its frames are the probe's, and with
        // fixed work its run is over once the probe has written them at the
        // last frame, whether or not it heeds the quit.
        request.program = true;
        request.directory = benchmark->directory;
        request.arguments = benchmark->arguments;
        request.environment.push_back({"SDL_AUDIODRIVER", "dummy"});
        if (settings.frames > 0)
            request.end_when_exists = probe.frame_log;
    }
    request.interrupted = interrupt_flag();
    return request;
}

} // namespace sweep
