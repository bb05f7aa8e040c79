// Checking what a sweep or a validation needs before its first run, and
// the request for each run.
#include "sweep/setup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/run/machine_watch.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// Turns parsed options into a checked setup before the first run, then builds run requests from
// it. check_setup resolves names and paths and throws at the first problem; request_for later
// finds a cell's parts in those lists by name. Between the two, start_xvfb_for has to fill in the
// display of an xvfb driver, or its requests carry no DISPLAY. The signal handler sets this flag,
// interrupt_requested polls it and the requests carry its address; no function here clears it, so
// an interrupt, once noted, stays noted.
volatile std::sig_atomic_t interrupt_flag = 0;

void note_interrupt(int)
{
    // A handler may interrupt the program at any point, so it does no more than store to a
    // volatile sig_atomic_t; the actual stopping is left to code that polls the flag.
    interrupt_flag = 1;
}

std::string beside_this_program(const std::string &name)
{
    // The kernel's link gives the real path of the executable, so the result does not depend on
    // the working directory or on how the program was called. If the link cannot be read, the bare
    // name is returned and is then relative to the working directory.
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? name : (self.parent_path() / name).string();
}

/*
 * The sprite beside the benchmark, as in a build tree; else where an
 * installation keeps it, relative to the benchmark's bin/ so that a package
 * unpacked under any prefix works. When neither exists, the first is named.
 */
std::string default_image(const std::string &benchmark)
{
    fs::path directory = fs::path(benchmark).parent_path();
    fs::path beside = directory / "icon.bmp";
    fs::path installed = directory / ".." / "share" / "spritebench" / "icon.bmp";
    std::error_code error;
    // The error_code overloads keep exists from throwing, and a path that cannot be examined
    // counts as absent. Normalizing turns /opt/sb/bin/../share/spritebench/icon.bmp into
    // /opt/sb/share/spritebench/icon.bmp without touching the disk.
    if (!fs::exists(beside, error) && fs::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

// The probe beside this program, as in a build tree; else where an
// installation keeps it, relative to this program's bin/.
std::string default_probe()
{
    std::string beside = beside_this_program("libspritebench-probe.so");
    // The directory is taken from the path just built, so both candidates hang on the same place:
    // a program in /opt/sb/bin looks in /opt/sb/bin first and then below /opt/sb.
    fs::path installed = fs::path(beside).parent_path() / ".." / SPRITEBENCH_INSTALL_LIBDIR / "spritebench" /
                         "libspritebench-probe.so";
    std::error_code error;
    if (!fs::exists(beside, error) && fs::exists(installed, error))
        return installed.lexically_normal().string();
    return beside;
}

// Keeps the order given, or takes the default choices when none were. It throws at the first
// duplicate or unusable runtime, so a returned list has distinct names and a version for each
// entry.
std::vector<Runtime> resolve_runtimes(const std::vector<std::string> &given)
{
    std::vector<std::string> choices = given.empty() ? default_runtime_choices() : given;
    std::vector<Runtime> runtimes;
    std::set<std::string> names;
    for (const std::string &choice : choices) {
        Runtime runtime = parse_runtime(choice);
        // Cells refer to a runtime by name alone, so a second one of the same name could not be
        // told apart in request_for or in the results.
        if (!names.insert(runtime.name).second)
            throw Error("two runtimes are named \"" + runtime.name + "\": give one a name with NAME=DIR");
        probe_runtime(&runtime);
        // probe_runtime fills in the runtime through the pointer; a version still empty afterwards
        // is taken as the sign that the library did not load.
        if (runtime.version.empty())
            throw Error("runtime \"" + runtime.name + "\": its libSDL-1.2.so.0 does not load");
        runtimes.push_back(runtime);
    }
    return runtimes;
}

std::vector<DriverSetting> resolve_drivers(const std::vector<std::string> &drivers)
{
    std::vector<DriverSetting> settings;
    for (const std::string &driver : drivers) {
        if (driver == "dummy") {
            settings.push_back({driver, "dummy", ""});
        } else if (driver == "x11") {
            const char *display = std::getenv("DISPLAY");
            // A DISPLAY that is set but empty is refused like one that is missing.
            if (!display || !*display)
                throw Error("video driver x11 needs a display in DISPLAY (or use xvfb)");
            settings.push_back({driver, "x11", display});
        } else {
            if (!on_path("Xvfb"))
                throw Error("video driver xvfb needs Xvfb (Debian package xvfb)");
            // Any name other than dummy and x11 ends up here. SDL sees plain x11, since Xvfb is an
            // X server; the display stays empty until start_xvfb_for has a server to name.
            settings.push_back({driver, "x11", ""});
        }
    }
    return settings;
}

/*
 * The probe's variables for one run. Those not wanted are unset, so that
 * values in the sweep's own environment do not reach the benchmark; the
 * probe goes in front of whatever LD_PRELOAD the sweep inherited.
 */
void add_probe_environment(const SweepOptions &options, const SweepSetup &setup, const ProbeRequest &probe,
                           RunRequest *request)
{
    auto &environment = request->environment;
    if (!setup.probe.empty()) {
        const char *inherited = std::getenv("LD_PRELOAD");
        // The separator is added only when something follows it: /a/probe.so with an inherited
        // /b/other.so gives /a/probe.so:/b/other.so, and with nothing inherited just /a/probe.so.
        // Without a probe no LD_PRELOAD entry is made at all.
        environment.push_back(
            {"LD_PRELOAD", setup.probe + (inherited && *inherited ? std::string(":") + inherited : "")});
    }
    environment.push_back({"SPRITEBENCH_PROBE_FRAME_TIMES", probe.frame_log});
    // The test is for a seed being given, not for its value, so a seed of 0 is passed on as "0"
    // and differs from no seed.
    environment.push_back(
        {"SPRITEBENCH_PROBE_SEED", options.placement_seed ? std::to_string(*options.placement_seed) : ""});
    environment.push_back({"SPRITEBENCH_PROBE_CAPTURE", probe.capture_frames});
    environment.push_back({"SPRITEBENCH_PROBE_CAPTURE_DIR", probe.capture_dir});
}

} // namespace

// The benchmarks are resolved first because the default image is looked for beside the first of
// them. Nothing is created on disk by the steps shown here: the output directory only gets its
// name.
SweepSetup check_setup(const SweepOptions &options)
{
    SweepSetup setup;
    const std::vector<std::string> &benchmarks = options.axes.of(AxisId::benchmark);
    setup.benchmarks = resolve_benchmarks(
        benchmarks.empty() ? std::vector<std::string>{beside_this_program("spritebench")} : benchmarks);
    // A wrapper script as the benchmark has no icon.bmp beside it.
    const std::string &first = setup.benchmarks.front().path;
    setup.images = resolve_images(options.axes.of(AxisId::image), default_image(first),
                                  ": the image is looked for beside the benchmark \"" + first +
                                      "\" and in its ../share/spritebench; give it with --image");
    check_cpu_request(options.cpus);
    setup.runtimes = resolve_runtimes(options.axes.of(AxisId::runtime));
    setup.drivers = resolve_drivers(options.axes.of(AxisId::driver));
    setup.output_dir = options.output_dir.empty() ? default_output_dir("sweep") : options.output_dir;
    // Frame times and a fixed placement both depend on the probe. With neither, a probe path in
    // the options is not even checked and setup.probe stays empty, which later keeps the probe out
    // of LD_PRELOAD.
    if (options.frame_times || options.placement_seed) {
        setup.probe = options.probe.empty() ? default_probe() : options.probe;
        std::string problem = file_problem(setup.probe);
        if (!problem.empty())
            throw Error(
                "frame probe \"" + setup.probe + "\" " + problem +
                (options.probe.empty()
                     ? " (it is looked for beside spritebench-sweep and under its ../" SPRITEBENCH_INSTALL_LIBDIR
                       "/spritebench; give it with --probe)"
                     : ""));
        // The dynamic loader searches its library directories for a preload name without a slash,
        // instead of opening it in the working directory. Making the path absolute before the load
        // check also means that the check and the runs use the same file.
        setup.probe = fs::absolute(setup.probe).string();
        // A file that is no shared object would fail every run, one by one.
        std::string load_problem = library_load_problem(setup.probe);
        if (!load_problem.empty())
            throw Error("frame probe \"" + setup.probe + "\" does not load: " + load_problem);
    }
    return setup;
}

RunRequest request_for(const SweepOptions &options, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &probe)
{
    // The cell's runtime and driver have to be among those in the setup, because both pointers are
    // dereferenced below without a fallback. planned_results ensures this for runtimes by building
    // cells from the resolved names.
    const Runtime *runtime = nullptr;
    for (const Runtime &candidate : setup.runtimes)
        if (candidate.name == cell.runtime)
            runtime = &candidate;
    const DriverSetting *driver = nullptr;
    for (const DriverSetting &candidate : setup.drivers)
        if (candidate.name == cell.driver)
            driver = &candidate;

    // Unlike the runtime and driver, these two start at the first entry, so a cell whose benchmark
    // or image name matches nothing gets the first one.
    const Benchmark *benchmark = &setup.benchmarks.front();
    for (const Benchmark &candidate : setup.benchmarks)
        if (candidate.name == cell.benchmark)
            benchmark = &candidate;
    const SpriteImage *image = &setup.images.front();
    for (const SpriteImage &candidate : setup.images)
        if (candidate.name == cell.image)
            image = &candidate;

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
    add_probe_environment(options, setup, probe, &request);
    request.run_seconds = options.run_seconds;
    request.timeout_seconds = options.timeout_seconds;
    request.startup_seconds = options.startup_seconds;
    // The address is passed, not the value, so a signal that arrives during the run is visible
    // through the request. The flag has static storage and outlives any request.
    request.interrupted = &interrupt_flag;
    return request;
}

void catch_interrupts()
{
    // Zeroed flags leave SA_RESTART off, so a blocking system call that a signal hits can return
    // with EINTR instead of resuming and delaying the reaction.
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

bool interrupt_requested()
{
    return interrupt_flag != 0;
}

XvfbServer start_xvfb_for(const SweepOptions &options, std::vector<DriverSetting> *drivers)
{
    XvfbServer xvfb;
    for (DriverSetting &driver : *drivers) {
        if (driver.name != "xvfb")
            continue;
        if (xvfb.display.empty()) {
            int width = 1024;
            int height = 768;
            for (const std::string &text : options.axes.of(AxisId::size)) {
                // The axis's own setter parses the text into a throwaway cell, so sizes are read
                // here just as the axis reads them. The two maxima are independent: the screen may
                // match none of the sizes exactly.
                Cell scratch{};
                axis(AxisId::size).set(&scratch, text);
                width = std::max(width, scratch.width);
                height = std::max(height, scratch.height);
            }
            xvfb = start_xvfb(width, height);
        }
        driver.display = xvfb.display;
    }
    return xvfb;
}

std::string default_output_dir(const char *kind)
{
    std::time_t now = std::time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    char stamp[64];
    // The stamp is 16 characters and a terminator for a four-digit year, well within the buffer.
    // Two starts in the same second get the same name; prepare_output_dir then refuses the second
    // if the first has already put files there and force is off.
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &parts);
    return kind + std::string(stamp);
}

void prepare_output_dir(const std::string &dir, bool force, const char *kind,
                        const std::function<bool(const std::string &)> &is_own)
{
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw Error("output directory \"" + dir + "\" is not a directory");
    // create_directories also returns false for a directory that already exists, so only false
    // together with an error is a failure.
    if (!fs::create_directories(dir, error) && error)
        throw Error("cannot create the output directory \"" + dir + "\": " + error.message());
    fs::directory_iterator entries(dir, error);
    if (error)
        throw Error("cannot read the output directory \"" + dir + "\": " + error.message());
    bool empty = true;
    for (const fs::directory_entry &entry : entries) {
        empty = false;
        // Without force nothing is removed, so a refusal leaves the directory as it was. With
        // force, remove_all reports failure as the largest uintmax_t, and entries that is_own does
        // not name stay.
        if (force && is_own(entry.path().filename().string()) &&
            fs::remove_all(entry.path(), error) == static_cast<std::uintmax_t>(-1))
            throw Error("cannot remove \"" + entry.path().string() + "\": " + error.message());
    }
    if (!empty && !force)
        throw Error("output directory \"" + dir + "\" is not empty; give --force to replace an earlier " + kind +
                    "'s files there");
}

} // namespace sweep
