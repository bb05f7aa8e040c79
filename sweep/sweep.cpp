// Running a sweep from its checked options to its written outputs.
#include "sweep/sweep.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/outputs/csv_output.h"
#include "sweep/outputs/frame_time_plot.h"
#include "sweep/outputs/html_report.h"
#include "sweep/outputs/json_summary.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/plot_output.h"
#include "sweep/outputs/validation_output.h"
#include "sweep/plan/matrix.h"
#include "sweep/plan/schedule.h"
#include "sweep/results/images.h"
#include "sweep/results/results.h"
#include "sweep/results/validation.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/context.h"
#include "sweep/run/cpus.h"
#include "sweep/run/frame_log.h"
#include "sweep/run/machine_watch.h"
#include "sweep/run/progress.h"
#include "sweep/run/runner.h"
#include "sweep/run/runtimes.h"
#include "sweep/run/xvfb.h"
#include "sweep/text.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupt_flag = 0;

void note_interrupt(int)
{
    interrupt_flag = 1;
}

struct DriverSetting {
    std::string name;
    std::string sdl_driver;
    std::string display;
};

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
    std::string beside = beside_this_program("libspritebench-probe.so");
    fs::path installed = fs::path(beside).parent_path() / ".." / SPRITEBENCH_INSTALL_LIBDIR / "spritebench" /
                         "libspritebench-probe.so";
    std::error_code error;
    if (!fs::exists(beside, error) && fs::exists(installed, error))
        return installed.lexically_normal().string();
    return beside;
}

std::string default_output_dir(const char *kind = "sweep")
{
    std::time_t now = std::time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &parts);
    return kind + std::string(stamp);
}

void check_image(const std::string &image, const std::string &benchmark, bool image_given)
{
    std::string problem = file_problem(image);
    if (problem.empty())
        return;
    // A wrapper script as the benchmark has no icon.bmp beside it.
    if (!image_given)
        problem += ": the image is looked for beside the benchmark \"" + benchmark +
                   "\" and in its ../share/spritebench; give it with --image";
    throw Error("sprite image \"" + image + "\" " + problem);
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

// The runtimes and video drivers as they were found and started.
void add_setup_context(nlohmann::json *context, const std::vector<Runtime> &runtimes,
                       const std::vector<DriverSetting> &drivers, const XvfbServer &xvfb)
{
    nlohmann::json runtime_list = nlohmann::json::array();
    for (const Runtime &runtime : runtimes)
        runtime_list.push_back({{"name", runtime.name},
                                {"dir", runtime.library_dir},
                                {"library", runtime.library_path},
                                {"version", runtime.version}});
    (*context)["runtimes"] = runtime_list;
    nlohmann::json driver_list = nlohmann::json::array();
    for (const DriverSetting &driver : drivers) {
        nlohmann::json entry = {{"name", driver.name}, {"sdl_driver", driver.sdl_driver}, {"display", driver.display}};
        if (driver.name == "xvfb")
            entry["xvfb_screen"] = xvfb.screen;
        driver_list.push_back(entry);
    }
    (*context)["video_drivers"] = driver_list;
}

// The axes and settings as the command line gave them.
void add_options_context(nlohmann::json *context, const SweepOptions &options)
{
    nlohmann::json &out = *context;
    nlohmann::json sizes = nlohmann::json::array();
    for (const ScreenSize &size : options.axes.sizes)
        sizes.push_back(fmt::format("{}x{}", size.width, size.height));
    out["screen_sizes"] = sizes;
    out["depths"] = options.axes.depths;
    nlohmann::json flag_sets = nlohmann::json::array();
    for (unsigned flags : options.axes.flag_sets)
        flag_sets.push_back(flag_set_name(flags));
    out["flag_sets"] = flag_sets;
    out["sprite_counts"] = options.axes.sprite_counts;
    out["command_line"] = options.command_line;
    out["seed"] = options.seed;
    out["sequential"] = options.sequential;
    out["run_seconds"] = options.run_seconds;
    out["warmups"] = options.warmups;
    out["runs"] = options.runs;
    out["timeout_seconds"] = options.timeout_seconds;
    out["frame_times"] = options.frame_times;
    out["placement_seed"] = options.placement_seed ? nlohmann::json(*options.placement_seed) : nlohmann::json();
}

void catch_interrupts()
{
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

int remaining_runs_of(const std::vector<ScheduledRun> &schedule, size_t after, int cell)
{
    int count = 0;
    for (size_t i = after + 1; i < schedule.size(); ++i)
        count += schedule[i].cell == cell ? 1 : 0;
    return count;
}

// The directory of the probe's frame-time files, one per run.
const char *const frame_times_dir = "frame-times";

// The files a sweep leaves in its output directory, and the temporary
// ".NAME.*" files of a sweep that was killed while writing NAME.
bool is_sweep_file(const std::string &name)
{
    std::vector<std::string> own = {"runs.csv", "summary.json", "summary.md", "report.html"};
    for (const char *const *plot = plot_files; *plot; ++plot)
        own.push_back(*plot);
    for (const char *const *plot = frame_time_plot_files; *plot; ++plot)
        own.push_back(*plot);
    if (name == frame_times_dir)
        return true;
    for (const std::string &file : own) {
        if (name == file || name.rfind("." + file + ".", 0) == 0)
            return true;
    }
    return false;
}

/*
 * Creates the output directory, or takes an existing empty one. One that
 * holds anything is refused unless forced, and then only the sweep's own
 * files are removed from it: old plots must not sit beside a new summary,
 * and nothing else is the sweep's to delete.
 */
void prepare_output_dir(const std::string &dir, bool force)
{
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw Error("output directory \"" + dir + "\" is not a directory");
    if (!fs::create_directories(dir, error) && error)
        throw Error("cannot create the output directory \"" + dir + "\": " + error.message());
    fs::directory_iterator entries(dir, error);
    if (error)
        throw Error("cannot read the output directory \"" + dir + "\": " + error.message());
    bool empty = true;
    for (const fs::directory_entry &entry : entries) {
        std::string name = entry.path().filename().string();
        empty = false;
        if (force && is_sweep_file(name) && fs::remove_all(entry.path(), error) == static_cast<std::uintmax_t>(-1))
            throw Error("cannot remove \"" + entry.path().string() + "\": " + error.message());
    }
    if (!empty && !force)
        throw Error("output directory \"" + dir +
                    "\" is not empty; give --force to replace an earlier sweep's files there");
}

// Xvfb, when a driver needs it, on a screen that holds the largest size.
XvfbServer start_xvfb_for(const SweepOptions &options, std::vector<DriverSetting> *drivers)
{
    XvfbServer xvfb;
    for (DriverSetting &driver : *drivers) {
        if (driver.name != "xvfb")
            continue;
        if (xvfb.display.empty()) {
            int width = 1024;
            int height = 768;
            for (const ScreenSize &size : options.axes.sizes) {
                width = std::max(width, size.width);
                height = std::max(height, size.height);
            }
            xvfb = start_xvfb(width, height);
        }
        driver.display = xvfb.display;
    }
    return xvfb;
}

// Everything a sweep's runs need, checked before the first one.
struct SweepSetup {
    std::vector<Benchmark> benchmarks;
    std::string image;
    std::vector<Runtime> runtimes;
    std::vector<DriverSetting> drivers;
    std::string output_dir;
    std::string probe; // "" when no run needs it
};

SweepSetup check_setup(const SweepOptions &options)
{
    SweepSetup setup;
    setup.benchmarks = resolve_benchmarks(options.benchmarks.empty()
                                              ? std::vector<std::string>{beside_this_program("spritebench")}
                                              : options.benchmarks);
    const std::string &first = setup.benchmarks.front().path;
    setup.image = options.image.empty() ? default_image(first) : options.image;
    check_image(setup.image, first, !options.image.empty());
    check_cpu_request(options.cpus);
    setup.runtimes = resolve_runtimes(options.axes.runtimes);
    setup.drivers = resolve_drivers(options.axes.drivers);
    setup.image = fs::absolute(setup.image).string();
    setup.output_dir = options.output_dir.empty() ? default_output_dir() : options.output_dir;
    if (options.frame_times || options.placement_seed) {
        setup.probe = options.probe.empty() ? default_probe() : options.probe;
        std::string problem = file_problem(setup.probe);
        if (!problem.empty())
            throw Error("frame probe \"" + setup.probe + "\" " + problem +
                        (options.probe.empty() ? " (it is looked for beside spritebench-sweep and under its ../" SPRITEBENCH_INSTALL_LIBDIR
                                                 "/spritebench; give it with --probe)"
                                               : ""));
        setup.probe = fs::absolute(setup.probe).string();
    }
    return setup;
}

/*
 * The probe's variables for one run. Those not wanted are unset, so that
 * values in the sweep's own environment do not reach the benchmark; the
 * probe goes in front of whatever LD_PRELOAD the sweep inherited.
 */
struct ProbeRequest {
    std::string frame_log;      // "" for no frame times
    std::string capture_frames; // "1,2,100", or "" for no captures
    std::string capture_dir;
};

void add_probe_environment(const SweepOptions &options, const SweepSetup &setup, const ProbeRequest &probe,
                           RunRequest *request)
{
    auto &environment = request->environment;
    if (!setup.probe.empty()) {
        const char *inherited = std::getenv("LD_PRELOAD");
        environment.push_back(
            {"LD_PRELOAD", setup.probe + (inherited && *inherited ? std::string(":") + inherited : "")});
    }
    environment.push_back({"SPRITEBENCH_PROBE_FRAME_TIMES", probe.frame_log});
    environment.push_back(
        {"SPRITEBENCH_PROBE_SEED", options.placement_seed ? std::to_string(*options.placement_seed) : ""});
    environment.push_back({"SPRITEBENCH_PROBE_CAPTURE", probe.capture_frames});
    environment.push_back({"SPRITEBENCH_PROBE_CAPTURE_DIR", probe.capture_dir});
}

std::string frame_log_path(const SweepSetup &setup, int order)
{
    return fmt::format("{}/{}/run-{:04}.sbf", fs::absolute(setup.output_dir).string(), frame_times_dir, order + 1);
}

/*
 * A run that completed but left no readable frame-time file fails: frame
 * times were asked for, and a cell without them would say less than it
 * seems to.
 */
void take_frame_times(const std::string &path, RunRecord *record)
{
    if (record->result.outcome != RunOutcome::ok)
        return;
    try {
        FrameLog log = read_frame_log(path);
        record->frame_times_ns = std::move(log.intervals_ns);
        record->frame_summary = summarize_frame_times(record->frame_times_ns);
        record->has_frame_times = true;
    } catch (const Error &error) {
        record->result.outcome = RunOutcome::failed;
        record->result.reason = std::string("no frame times: ") + error.what();
    }
}

RunRequest request_for(const SweepOptions &options, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &probe)
{
    const Runtime *runtime = nullptr;
    for (const Runtime &candidate : setup.runtimes)
        if (candidate.name == cell.runtime)
            runtime = &candidate;
    const DriverSetting *driver = nullptr;
    for (const DriverSetting &candidate : setup.drivers)
        if (candidate.name == cell.driver)
            driver = &candidate;

    const Benchmark *benchmark = &setup.benchmarks.front();
    for (const Benchmark &candidate : setup.benchmarks)
        if (candidate.name == cell.benchmark)
            benchmark = &candidate;

    RunRequest request;
    request.benchmark = benchmark->path;
    request.image = setup.image;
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
    request.interrupted = &interrupt_flag;
    return request;
}

/*
 * Runs the schedule until it ends or an interrupt comes, rewriting runs.csv
 * after every run so that a sweep cut short still leaves what it measured.
 * A cell that failed once is not run again: its failure is its result.
 */
void run_schedule(const SweepOptions &options, const SweepSetup &setup, SweepResults *results)
{
    std::string csv_path = setup.output_dir + "/runs.csv";
    std::vector<ScheduledRun> schedule =
        make_schedule(pairing_groups(results->cells), options.warmups, options.runs, options.sequential, options.seed);
    Progress progress = start_progress(isatty(2) != 0, static_cast<int>(schedule.size()),
                                       static_cast<int>(results->cells.size()), options.warmups, options.runs);
    std::vector<bool> cell_failed(results->cells.size(), false);
    for (size_t i = 0; i < schedule.size() && !interrupt_flag; ++i) {
        const ScheduledRun &scheduled = schedule[i];
        size_t cell_index = static_cast<size_t>(scheduled.cell);
        if (cell_failed[cell_index])
            continue;
        const Cell &cell = results->cells[cell_index];
        int order = static_cast<int>(results->runs.size());
        RunRecord record;
        record.cell = scheduled.cell;
        record.warmup = scheduled.warmup;
        record.index = scheduled.index;
        record.order = order;
        ProbeRequest probe;
        if (options.frame_times)
            probe.frame_log = frame_log_path(setup, order);
        record.result = run_benchmark(request_for(options, setup, cell, probe));
        if (options.frame_times)
            take_frame_times(frame_log_path(setup, order), &record);
        results->runs.push_back(std::move(record));
        const RunResult &result = results->runs.back().result;
        if (result.outcome == RunOutcome::failed) {
            cell_failed[cell_index] = true;
            progress.total_runs -= remaining_runs_of(schedule, i, scheduled.cell);
        }
        report_progress(&progress, scheduled, cell, result);
        try {
            write_runs_csv(csv_path, *results);
        } catch (const Error &) {
            finish_progress(progress); // the message goes on a line of its own
            throw;
        }
    }
    finish_progress(progress);
}

// Writes the summary, the Markdown, the plot and the report page; prints
// the table.
bool write_outputs(const std::string &output_dir, const SweepResults &results,
                   const std::vector<CellOutcome> &outcomes)
{
    nlohmann::json summary = summary_json(results, outcomes);
    write_summary_json(output_dir + "/summary.json", summary);
    write_file_atomically(output_dir + "/summary.md", markdown_document(results, outcomes));
    PlotResult plot = write_plot(output_dir, summary);
    if (!plot.drawn)
        std::fprintf(stderr, "spritebench-sweep: no plot: %s\n", plot.note.c_str());
    if (results.frame_times) {
        PlotResult frame_plot = write_frame_time_plot(output_dir, summary);
        if (!frame_plot.drawn)
            std::fprintf(stderr, "spritebench-sweep: no frame-time plot: %s\n", frame_plot.note.c_str());
    }
    write_file_atomically(output_dir + "/report.html", report_page(summary));
    std::printf("%s\n", markdown_table(results, outcomes).c_str());
    return plot.drawn;
}

nlohmann::json sweep_context(const SweepOptions &options, const SweepSetup &setup, const XvfbServer &xvfb)
{
    nlohmann::json context = machine_context();
    context["tool"] = "spritebench-sweep";
    add_setup_context(&context, setup.runtimes, setup.drivers, xvfb);
    add_options_context(&context, options);
    context["benchmark"] = setup.benchmarks.front().path;
    context["image"] = setup.image;
    const char *inherited = std::getenv("LD_LIBRARY_PATH");
    context["inherited_ld_library_path"] = inherited ? inherited : "";
    context["started"] = utc_timestamp();
    return context;
}

// The cells of the matrix on the runtimes found, before any run.
SweepResults planned_results(const SweepOptions &options, const SweepSetup &setup)
{
    SweepResults results;
    results.seed = options.seed;
    results.planned_runs_per_cell = options.runs;
    results.benchmarks = setup.benchmarks;
    results.frame_times = options.frame_times;
    results.placement_seed = options.placement_seed;
    MatrixAxes axes = options.axes;
    for (const Benchmark &benchmark : setup.benchmarks)
        axes.benchmarks.push_back(benchmark.name);
    axes.runtimes.clear();
    for (const Runtime &runtime : setup.runtimes)
        axes.runtimes.push_back(runtime.name);
    results.cells = build_cells(axes);
    return results;
}

// Starts Xvfb where a driver needs it, runs the schedule and stops Xvfb,
// whatever ends the runs.
void measure(const SweepOptions &options, SweepSetup *setup, SweepResults *results)
{
    catch_interrupts();
    prepare_for_runs();
    XvfbServer xvfb = start_xvfb_for(options, &setup->drivers);
    results->context = sweep_context(options, *setup, xvfb);
    std::vector<std::string> warnings;
    try {
        // Pinned after Xvfb has started, so that it keeps cores of its own.
        MachineWatch watch = start_machine_watch(options.cpus);
        if (watch.pinned)
            std::fprintf(stderr, "spritebench-sweep: runs on cores %s%s\n", cpu_list_text(watch.cpus).c_str(),
                         options.cpus == "auto" ? " (the fewest device interrupts and least busy)" : "");
        run_schedule(options, *setup, results);
        results->context["cpus"] = finish_machine_watch(watch, &warnings);
    } catch (...) {
        stop_xvfb(&xvfb);
        throw;
    }
    stop_xvfb(&xvfb);
    results->context["warnings"] = warnings;
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "spritebench-sweep: warning: %s\n", warning.c_str());
    results->interrupted = interrupt_flag != 0;
    results->context["finished"] = utc_timestamp();
    results->context["interrupted"] = results->interrupted;
}

} // namespace

int run_sweep(const SweepOptions &options)
{
    SweepSetup setup = check_setup(options);
    prepare_output_dir(setup.output_dir, options.force);
    SweepResults results = planned_results(options, setup);
    write_runs_csv(setup.output_dir + "/runs.csv", results);
    std::error_code error;
    if (options.frame_times && !fs::create_directories(setup.output_dir + "/" + frame_times_dir, error) && error)
        throw Error("cannot create \"" + setup.output_dir + "/" + frame_times_dir + "\": " + error.message());
    measure(options, &setup, &results);

    std::vector<CellOutcome> outcomes = summarize_cells(results);
    bool plotted = write_outputs(setup.output_dir, results, outcomes);
    bool all_ok = true;
    for (const CellOutcome &outcome : outcomes)
        all_ok = all_ok && outcome.status == CellStatus::ok;
    if (results.interrupted)
        std::fprintf(stderr, "spritebench-sweep: interrupted; wrote what was measured into %s\n",
                     setup.output_dir.c_str());
    std::printf("Output: %s (runs.csv, summary.json, summary.md, report.html%s)\n", setup.output_dir.c_str(),
                plotted ? ", plot.svg, plot.png" : "");
    return all_ok && !results.interrupted ? 0 : 1;
}

} // namespace sweep

// ---- validation ----

namespace sweep {

namespace {

// The configuration of a cell without its runtime, and a directory name for it.
std::string configuration_key(Cell cell)
{
    cell.runtime.clear();
    std::string key = cell_key(cell);
    key.erase(0, key.find_first_not_of(' '));
    return key;
}

std::string file_name_for(const std::string &text)
{
    std::string name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c
                : c == ' '                                                                 ? '-'
                                                                                           : '_';
    return name.empty() || name[0] == '.' ? "_" + name : name;
}

std::string frame_file(std::uint64_t frame)
{
    return "frame-" + std::to_string(frame) + ".ppm";
}

/*
 * The validation's own output directory: new, empty, or (with --force)
 * holding an earlier validation, whose files and configuration
 * directories are removed. Anything else is refused.
 */
void prepare_validation_dir(const std::string &dir, bool force, const std::vector<std::string> &directories)
{
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw Error("output directory \"" + dir + "\" is not a directory");
    if (!fs::create_directories(dir, error) && error)
        throw Error("cannot create the output directory \"" + dir + "\": " + error.message());
    bool empty = fs::is_empty(dir, error);
    if (!empty && !force)
        throw Error("output directory \"" + dir +
                    "\" is not empty; give --force to replace an earlier validation's files there");
    if (empty)
        return;
    std::vector<std::string> own = directories;
    own.push_back("validation.md");
    own.push_back("validation.json");
    for (const std::string &name : own)
        if (fs::remove_all(fs::path(dir) / name, error) == static_cast<std::uintmax_t>(-1))
            throw Error("cannot remove \"" + (fs::path(dir) / name).string() + "\": " + error.message());
}

// One capture run of a cell; the note says why frames are missing, "" when
// the run completed.
std::string capture_run(const ValidateOptions &options, const SweepSetup &setup, const Cell &cell,
                        const std::string &capture_dir)
{
    std::error_code error;
    fs::create_directories(capture_dir, error);
    if (error)
        throw Error("cannot create \"" + capture_dir + "\": " + error.message());
    ProbeRequest probe;
    for (std::uint64_t frame : options.frames)
        probe.capture_frames += (probe.capture_frames.empty() ? "" : ",") + std::to_string(frame);
    probe.capture_dir = fs::absolute(capture_dir).string();
    RunResult result = run_benchmark(request_for(options.sweep, setup, cell, probe));
    if (result.outcome != RunOutcome::ok)
        return "the run " + (result.outcome == RunOutcome::interrupted ? std::string("was interrupted") : "failed: " + result.reason);
    return "";
}

CaptureComparison compare_capture(const std::string &configuration, const std::string &dir, std::uint64_t frame,
                                  const std::string &reference, const std::string &reference_note,
                                  const std::string &runtime, const std::string &runtime_note)
{
    CaptureComparison row;
    row.configuration = configuration;
    row.directory = fs::path(dir).filename().string();
    row.frame = frame;
    row.reference = reference;
    row.runtime = runtime;
    std::string expected_path = dir + "/" + file_name_for(reference) + "/" + frame_file(frame);
    std::string actual_path = dir + "/" + file_name_for(runtime) + "/" + frame_file(frame);
    for (const auto &side : {std::make_pair(&reference, &reference_note), std::make_pair(&runtime, &runtime_note)}) {
        std::string path = dir + "/" + file_name_for(*side.first) + "/" + frame_file(frame);
        if (!fs::exists(path)) {
            row.note = *side.first + ": " + (side.second->empty() ? "no capture of this frame (the run ended before it)"
                                                                  : *side.second);
            return row;
        }
    }
    RgbImage expected;
    RgbImage actual;
    try {
        expected = read_ppm(expected_path);
        actual = read_ppm(actual_path);
    } catch (const Error &error) {
        row.note = error.what();
        return row;
    }
    row.difference = compare_images(expected, actual);
    row.verdict = row.difference.differing_pixels == 0 ? CaptureVerdict::same : CaptureVerdict::differs;
    if (row.verdict == CaptureVerdict::differs) {
        row.note = "diff-" + file_name_for(runtime) + "-" + frame_file(frame);
        write_file_atomically(dir + "/" + row.note, ppm_bytes(difference_image(expected, actual)));
    }
    return row;
}

} // namespace

int run_validation(const ValidateOptions &options)
{
    SweepSetup setup = check_setup(options.sweep);
    if (setup.runtimes.size() < 2)
        throw Error("validate compares runtimes and needs two or more (see --runtimes)");
    if (setup.benchmarks.size() > 1)
        throw Error("validate runs one benchmark on every runtime: give --benchmark once");
    if (options.sweep.output_dir.empty())
        setup.output_dir = default_output_dir("validate");

    MatrixAxes axes = options.sweep.axes;
    axes.runtimes.clear();
    for (const Runtime &runtime : setup.runtimes)
        axes.runtimes.push_back(runtime.name);
    // Cells come runtime outermost: the first block holds every configuration.
    std::vector<Cell> cells = build_cells(axes);
    size_t configurations = cells.size() / setup.runtimes.size();
    std::vector<std::string> directories;
    for (size_t i = 0; i < configurations; ++i)
        directories.push_back(file_name_for(configuration_key(cells[i])));
    prepare_validation_dir(setup.output_dir, options.sweep.force, directories);

    catch_interrupts();
    prepare_for_runs();
    XvfbServer xvfb = start_xvfb_for(options.sweep, &setup.drivers);
    ValidationResults results;
    results.placement_seed = options.placement_seed;
    results.frames = options.frames;
    results.runtimes = axes.runtimes;
    try {
        for (size_t i = 0; i < configurations && !interrupt_flag; ++i) {
            std::string configuration = configuration_key(cells[i]);
            std::string dir = setup.output_dir + "/" + directories[i];
            std::vector<std::string> notes;
            for (size_t r = 0; r < setup.runtimes.size(); ++r) {
                const Cell &cell = cells[r * configurations + i];
                notes.push_back(capture_run(options, setup, cell, dir + "/" + file_name_for(cell.runtime)));
                std::fprintf(stderr, "validate: %s on %s%s%s\n", configuration.c_str(), cell.runtime.c_str(),
                             notes.back().empty() ? "" : ": ", notes.back().c_str());
            }
            for (std::uint64_t frame : options.frames)
                for (size_t r = 1; r < setup.runtimes.size(); ++r)
                    results.comparisons.push_back(compare_capture(configuration, dir, frame, axes.runtimes[0],
                                                                  notes[0], axes.runtimes[r], notes[r]));
        }
    } catch (...) {
        stop_xvfb(&xvfb);
        throw;
    }
    stop_xvfb(&xvfb);

    write_file_atomically(setup.output_dir + "/validation.md", validation_document(results));
    write_file_atomically(setup.output_dir + "/validation.json", json_text(validation_json(results)));
    std::printf("%s\n", validation_table(results).c_str());

    bool all_same = !interrupt_flag;
    std::string where;
    for (const CaptureComparison &row : results.comparisons)
        if (row.verdict != CaptureVerdict::same) {
            all_same = false;
            where += fmt::format("  {} frame {} on {}: {}\n", row.configuration, row.frame, row.runtime,
                                 row.verdict == CaptureVerdict::differs
                                     ? fmt::format("differing pixels: {}", row.difference.differing_pixels)
                                     : row.note);
        }
    if (!where.empty())
        std::fprintf(stderr, "spritebench-sweep: the runtimes did not draw the same pixels:\n%s", where.c_str());
    if (interrupt_flag)
        std::fprintf(stderr, "spritebench-sweep: interrupted\n");
    std::printf("Output: %s (validation.md, validation.json, captures per configuration)\n",
                setup.output_dir.c_str());
    return all_same ? 0 : 1;
}

} // namespace sweep
