// Running a sweep from its checked options to its written outputs.
#include "sweep/sweep.h"

#include <signal.h>
#include <unistd.h>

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
#include "sweep/outputs/html_report.h"
#include "sweep/outputs/json_summary.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/plot_output.h"
#include "sweep/plan/matrix.h"
#include "sweep/plan/schedule.h"
#include "sweep/results/results.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/context.h"
#include "sweep/run/cpus.h"
#include "sweep/run/machine_watch.h"
#include "sweep/run/progress.h"
#include "sweep/run/runner.h"
#include "sweep/run/runtimes.h"
#include "sweep/run/xvfb.h"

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

std::string default_output_dir()
{
    std::time_t now = std::time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    char name[64];
    std::strftime(name, sizeof name, "sweep-%Y%m%d-%H%M%S", &parts);
    return name;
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

// The files a sweep leaves in its output directory, and the temporary
// ".NAME.*" files of a sweep that was killed while writing NAME.
bool is_sweep_file(const std::string &name)
{
    std::vector<std::string> own = {"runs.csv", "summary.json", "summary.md", "report.html"};
    for (const char *const *plot = plot_files; *plot; ++plot)
        own.push_back(*plot);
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
        if (force && is_sweep_file(name) && !fs::remove(entry.path(), error) && error)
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
    return setup;
}

RunRequest request_for(const SweepOptions &options, const SweepSetup &setup, const Cell &cell)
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
        RunResult result = run_benchmark(request_for(options, setup, cell));
        results->runs.push_back(
            {scheduled.cell, scheduled.warmup, scheduled.index, static_cast<int>(results->runs.size()), result});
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
