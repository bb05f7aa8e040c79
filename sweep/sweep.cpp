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
#include <stdexcept>

#include <fmt/format.h>

#include "sweep/run/context.h"
#include "sweep/outputs/csv_output.h"
#include "sweep/outputs/json_summary.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/plot_output.h"
#include "sweep/run/progress.h"
#include "sweep/results/results.h"
#include "sweep/run/runner.h"
#include "sweep/run/runtimes.h"
#include "sweep/plan/schedule.h"
#include "sweep/run/xvfb.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupt_flag = 0;

void note_interrupt(int)
{
    interrupt_flag = 1;
}

struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

bool on_path(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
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

void check_benchmark(const std::string &benchmark, const std::string &image)
{
    std::error_code error;
    if (!fs::is_regular_file(benchmark, error) || access(benchmark.c_str(), X_OK) != 0)
        throw BadInput("benchmark executable \"" + benchmark + "\" does not exist or cannot be run");
    if (!fs::is_regular_file(image, error))
        throw BadInput("sprite image \"" + image + "\" does not exist");
}

std::vector<Runtime> resolve_runtimes(const std::vector<std::string> &given)
{
    std::vector<std::string> choices = given.empty() ? default_runtime_choices() : given;
    std::vector<Runtime> runtimes;
    std::set<std::string> names;
    for (const std::string &choice : choices) {
        Runtime runtime;
        std::string error;
        if (!parse_runtime(choice, &runtime, &error))
            throw BadInput(error);
        if (!names.insert(runtime.name).second)
            throw BadInput("two runtimes are named \"" + runtime.name + "\": give one a name with NAME=DIR");
        probe_runtime(&runtime);
        if (runtime.version.empty())
            throw BadInput("runtime \"" + runtime.name + "\": its libSDL-1.2.so.0 does not load");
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
                throw BadInput("video driver x11 needs a display in DISPLAY (or use xvfb)");
            settings.push_back({driver, "x11", display});
        } else {
            if (!on_path("Xvfb"))
                throw BadInput("video driver xvfb needs Xvfb (Debian package xvfb)");
            settings.push_back({driver, "x11", ""});
        }
    }
    return settings;
}

nlohmann::json sweep_context(const SweepOptions &options, const std::vector<Runtime> &runtimes,
                             const std::vector<DriverSetting> &drivers, const XvfbServer &xvfb,
                             const std::string &benchmark, const std::string &image)
{
    nlohmann::json context = machine_context();
    context["tool"] = "spritebench-sweep";
    nlohmann::json runtime_list = nlohmann::json::array();
    for (const Runtime &runtime : runtimes)
        runtime_list.push_back({{"name", runtime.name},
                                {"dir", runtime.library_dir},
                                {"library", runtime.library_path},
                                {"version", runtime.version}});
    context["runtimes"] = runtime_list;
    nlohmann::json driver_list = nlohmann::json::array();
    for (const DriverSetting &driver : drivers) {
        nlohmann::json entry = {{"name", driver.name}, {"sdl_driver", driver.sdl_driver}, {"display", driver.display}};
        if (driver.name == "xvfb")
            entry["xvfb_screen"] = xvfb.screen;
        driver_list.push_back(entry);
    }
    context["video_drivers"] = driver_list;
    nlohmann::json sizes = nlohmann::json::array();
    for (const ScreenSize &size : options.axes.sizes)
        sizes.push_back(fmt::format("{}x{}", size.width, size.height));
    context["screen_sizes"] = sizes;
    context["depths"] = options.axes.depths;
    nlohmann::json flag_sets = nlohmann::json::array();
    for (unsigned flags : options.axes.flag_sets)
        flag_sets.push_back(flag_set_name(flags));
    context["flag_sets"] = flag_sets;
    context["sprite_counts"] = options.axes.sprite_counts;
    context["command_line"] = options.command_line;
    context["seed"] = options.seed;
    context["sequential"] = options.sequential;
    context["run_seconds"] = options.run_seconds;
    context["warmups"] = options.warmups;
    context["runs"] = options.runs;
    context["timeout_seconds"] = options.timeout_seconds;
    context["benchmark"] = benchmark;
    context["image"] = image;
    const char *inherited = std::getenv("LD_LIBRARY_PATH");
    context["inherited_ld_library_path"] = inherited ? inherited : "";
    context["started"] = utc_timestamp();
    return context;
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

int fail(const std::string &message)
{
    std::fprintf(stderr, "spritebench-sweep: %s\n", message.c_str());
    return 2;
}

} // namespace

int run_sweep(const SweepOptions &options)
{
    std::string benchmark = options.benchmark.empty() ? beside_this_program("spritebench") : options.benchmark;
    std::string image = options.image.empty() ? (fs::path(benchmark).parent_path() / "icon.bmp").string()
                                              : options.image;
    std::vector<Runtime> runtimes;
    std::vector<DriverSetting> drivers;
    try {
        check_benchmark(benchmark, image);
        runtimes = resolve_runtimes(options.axes.runtimes);
        drivers = resolve_drivers(options.axes.drivers);
    } catch (const BadInput &error) {
        return fail(error.what());
    }
    benchmark = fs::absolute(benchmark).string();
    image = fs::absolute(image).string();

    std::string output_dir = options.output_dir.empty() ? default_output_dir() : options.output_dir;
    std::error_code dir_error;
    fs::create_directories(output_dir, dir_error);
    std::string csv_path = output_dir + "/runs.csv";

    SweepResults results;
    results.seed = options.seed;
    results.planned_runs_per_cell = options.runs;
    MatrixAxes axes = options.axes;
    axes.runtimes.clear();
    for (const Runtime &runtime : runtimes)
        axes.runtimes.push_back(runtime.name);
    results.cells = build_cells(axes);
    if (dir_error || !write_runs_csv(csv_path, results))
        return fail("cannot write into the output directory \"" + output_dir + "\"");

    catch_interrupts();
    XvfbServer xvfb;
    for (const DriverSetting &driver : drivers) {
        if (driver.name != "xvfb")
            continue;
        int width = 1024;
        int height = 768;
        for (const ScreenSize &size : options.axes.sizes) {
            width = std::max(width, size.width);
            height = std::max(height, size.height);
        }
        std::string error;
        if (!start_xvfb(width, height, &xvfb, &error))
            return fail(error);
    }
    for (DriverSetting &driver : drivers) {
        if (driver.name == "xvfb")
            driver.display = xvfb.display;
    }
    results.context = sweep_context(options, runtimes, drivers, xvfb, benchmark, image);

    std::map<std::string, const Runtime *> runtime_by_name;
    for (const Runtime &runtime : runtimes)
        runtime_by_name[runtime.name] = &runtime;
    std::map<std::string, const DriverSetting *> driver_by_name;
    for (const DriverSetting &driver : drivers)
        driver_by_name[driver.name] = &driver;
    const char *inherited_library_path = std::getenv("LD_LIBRARY_PATH");

    std::vector<ScheduledRun> schedule = make_schedule(static_cast<int>(results.cells.size()), options.warmups,
                                                       options.runs, options.sequential, options.seed);
    Progress progress = start_progress(isatty(2) != 0, static_cast<int>(schedule.size()),
                                       static_cast<int>(results.cells.size()), options.warmups, options.runs);
    std::vector<bool> cell_failed(results.cells.size(), false);
    bool output_failed = false;

    for (size_t i = 0; i < schedule.size() && !interrupt_flag; ++i) {
        const ScheduledRun &scheduled = schedule[i];
        if (cell_failed[static_cast<size_t>(scheduled.cell)])
            continue;
        const Cell &cell = results.cells[static_cast<size_t>(scheduled.cell)];
        const DriverSetting &driver = *driver_by_name[cell.driver];

        RunRequest request;
        request.benchmark = benchmark;
        request.image = image;
        request.arguments = benchmark_arguments(cell);
        request.environment = {
            {"SDL_VIDEODRIVER", driver.sdl_driver},
            {"LD_LIBRARY_PATH", library_path_for(*runtime_by_name[cell.runtime], inherited_library_path)},
        };
        if (!driver.display.empty())
            request.environment.push_back({"DISPLAY", driver.display});
        request.run_seconds = options.run_seconds;
        request.timeout_seconds = options.timeout_seconds;
        request.interrupted = &interrupt_flag;

        RunResult result = run_benchmark(request);
        results.runs.push_back(
            {scheduled.cell, scheduled.warmup, scheduled.index, static_cast<int>(results.runs.size()), result});
        if (result.outcome == RunOutcome::failed) {
            // A cell that failed once is not run again: its failure is its result.
            cell_failed[static_cast<size_t>(scheduled.cell)] = true;
            progress.total_runs -= remaining_runs_of(schedule, i, scheduled.cell);
        }
        report_progress(&progress, scheduled, cell, result);
        if (!write_runs_csv(csv_path, results)) {
            output_failed = true;
            break;
        }
    }
    finish_progress(progress);
    stop_xvfb(&xvfb);

    results.interrupted = interrupt_flag != 0;
    results.context["finished"] = utc_timestamp();
    results.context["interrupted"] = results.interrupted;
    std::vector<CellOutcome> outcomes = summarize_cells(results);
    if (output_failed || !write_summary_json(output_dir + "/summary.json", summary_json(results, outcomes)))
        return fail("cannot write into the output directory \"" + output_dir + "\"");
    std::FILE *markdown = std::fopen((output_dir + "/summary.md").c_str(), "w");
    std::string document = markdown_document(results, outcomes);
    if (!markdown || std::fputs(document.c_str(), markdown) < 0 || std::fclose(markdown) != 0)
        return fail("cannot write into the output directory \"" + output_dir + "\"");
    std::string plot_error;
    bool plotted = write_plot(output_dir, results, outcomes, &plot_error);
    if (!plotted)
        std::fprintf(stderr, "spritebench-sweep: no plot: %s\n", plot_error.c_str());

    std::printf("%s\n", markdown_table(results, outcomes).c_str());
    bool all_ok = true;
    for (const CellOutcome &outcome : outcomes)
        all_ok = all_ok && outcome.status == CellStatus::ok;
    if (results.interrupted)
        std::fprintf(stderr, "spritebench-sweep: interrupted; wrote what was measured into %s\n",
                     output_dir.c_str());
    std::printf("Output: %s (runs.csv, summary.json, summary.md%s)\n", output_dir.c_str(),
                plotted ? ", plot.svg, plot.png" : "");
    return all_ok && !results.interrupted ? 0 : 1;
}
