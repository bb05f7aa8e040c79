// Checking what a sweep or a validation needs before its first run.
#include "sweep/run/setup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "sweep/cli/output_name.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/machine/machine_watch.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

std::string beside_this_program(const std::string &name)
{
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
    if (!fs::exists(beside, error) && fs::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

// The probe beside this program, as in a build tree; else where an
// installation keeps it, relative to this program's bin/.
std::string default_probe()
{
    std::string beside = beside_this_program(SPRITEBENCH_PROBE_FILE);
    fs::path installed = fs::path(beside).parent_path() / ".." / SPRITEBENCH_INSTALL_LIBDIR / "spritebench" /
                         SPRITEBENCH_PROBE_FILE;
    std::error_code error;
    if (!fs::exists(beside, error) && fs::exists(installed, error))
        return installed.lexically_normal().string();
    return beside;
}

std::vector<Runtime> resolve_runtimes(const std::vector<std::string> &given)
{
    std::vector<std::string> choices = given.empty() ? default_runtime_choices() : given;
    std::vector<Runtime> runtimes;
    std::set<std::string> names;
    for (const std::string &choice : choices) {
        Runtime runtime = parse_runtime(choice);
        if (!names.insert(runtime.name).second)
            throw Error("two runtimes are named \"" + runtime.name + "\": give one a name with NAME=DIR");
        probe_runtime(&runtime);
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
            if (!display || !*display)
                throw Error("video driver x11 needs a display in DISPLAY (or use xvfb)");
            settings.push_back({driver, "x11", display});
        } else {
            if (!on_path("Xvfb"))
                throw Error("video driver xvfb needs Xvfb (Debian package xvfb)");
            settings.push_back({driver, "x11", ""});
        }
    }
    return settings;
}

/*
 * A program takes none of the axes given as the benchmark's arguments
 * (size, depth, flags, sprite count): a sweep with one gives them one value
 * each, so that its cells are not copies of one another.
 */
void check_program_axes(const SweepOptions &options, const std::vector<Benchmark> &programs)
{
    if (programs.empty())
        return;
    for (const Axis &row : axes()) {
        std::vector<std::string> values = options.axes.of(row);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (row.reaches == Reaches::arguments && values.size() > 1)
            throw Error(std::string("a program takes no ") + row.name + " axis: give " + row.option +
                        " one value in a sweep with --program");
    }
}

} // namespace

SweepSetup check_setup(const SweepOptions &options)
{
    SweepSetup setup;
    const std::vector<std::string> &benchmarks = options.axes.of(AxisId::benchmark);
    setup.benchmarks = resolve_benchmarks(benchmarks.empty() && options.programs.empty()
                                              ? std::vector<std::string>{beside_this_program("spritebench")}
                                              : benchmarks);
    std::vector<Benchmark> programs = resolve_programs(options.programs, setup.benchmarks);
    check_program_axes(options, programs);
    setup.benchmarks.insert(setup.benchmarks.end(), programs.begin(), programs.end());
    // A wrapper script as the benchmark has no icon.bmp beside it; a
    // program's image is that of the spritebench beside the sweep.
    const std::string &first = setup.benchmarks.front().program ? beside_this_program("spritebench")
                                                                : setup.benchmarks.front().path;
    setup.images = resolve_images(options.axes.of(AxisId::image), default_image(first),
                                  ": the image is looked for beside the benchmark \"" + first +
                                      "\" and in its ../share/spritebench; give it with --image");
    check_cpu_request(options.cpus);
    setup.runtimes = resolve_runtimes(options.axes.of(AxisId::runtime));
    setup.drivers = resolve_drivers(options.axes.of(AxisId::driver));
    setup.output_dir = options.output_dir.empty() ? default_output_dir("sweep") : options.output_dir;
    if (options.counted.enabled && !on_path(options.counted.valgrind))
        throw Error("counted runs need valgrind's callgrind (Debian package valgrind)");
    if (options.native_profile.enabled && !on_path(options.native_profile.perf))
        throw Error("native profiles need perf (Debian package linux-perf)");
    if (options.frame_times || options.placement_seed || options.frames > 0 || !programs.empty()) {
        setup.probe = options.probe.empty() ? default_probe() : options.probe;
        std::string problem = file_problem(setup.probe);
        if (!problem.empty())
            throw Error(
                "frame probe \"" + setup.probe + "\" " + problem +
                (options.probe.empty()
                     ? " (it is looked for beside spritebench-sweep and under its ../" SPRITEBENCH_INSTALL_LIBDIR
                       "/spritebench; give it with --probe)"
                     : ""));
        setup.probe = fs::absolute(setup.probe).string();
        // A file that is no shared object would fail every run, one by one.
        std::string load_problem = library_load_problem(setup.probe);
        if (!load_problem.empty())
            throw Error("frame probe \"" + setup.probe + "\" does not load: " + load_problem);
    }
    return setup;
}

ResolvedNames resolved_names(const SweepSetup &setup)
{
    ResolvedNames names;
    for (const Benchmark &benchmark : setup.benchmarks)
        names[Reaches::executable].push_back(benchmark.name);
    for (const SpriteImage &image : setup.images)
        names[Reaches::sprite_image].push_back(image.name);
    for (const Runtime &runtime : setup.runtimes)
        names[Reaches::library_path].push_back(runtime.name);
    for (const DriverSetting &driver : setup.drivers)
        names[Reaches::video_driver].push_back(driver.name);
    return names;
}

std::vector<NamedPath> files_read(const SweepSetup &setup)
{
    std::vector<NamedPath> files;
    for (const Benchmark &benchmark : setup.benchmarks)
        files.push_back({"the benchmark", benchmark.path});
    for (const SpriteImage &image : setup.images)
        files.push_back({"the image", image.path});
    for (const Runtime &runtime : setup.runtimes)
        if (!runtime.library_path.empty())
            files.push_back({"the runtime library", runtime.library_path});
    if (!setup.probe.empty())
        files.push_back({"the probe", setup.probe});
    return files;
}

} // namespace sweep
