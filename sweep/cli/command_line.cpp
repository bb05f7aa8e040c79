// Options of the sweep and of compare; every value is checked here so that
// a bad one stops the sweep before its first run.
#include "sweep/cli/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <random>
#include <stdexcept>

#include <CLI/CLI.hpp>

namespace {

struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long whole_number(const std::string &text, const char *what)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw BadValue(std::string(what) + " \"" + text + "\" is not a whole number");
    return value;
}

std::vector<int> depths_from(const std::vector<std::string> &texts)
{
    std::vector<int> depths;
    for (const std::string &text : texts) {
        long depth = whole_number(text, "depth");
        if (depth < 1 || depth > 255)
            throw BadValue("depth " + text + " is impossible: depths run from 1 to 255 bits per pixel");
        depths.push_back(static_cast<int>(depth));
    }
    return depths;
}

std::vector<int> counts_from(const std::vector<std::string> &texts)
{
    std::vector<int> counts;
    for (const std::string &text : texts) {
        long count = whole_number(text, "sprite count");
        if (count < 0)
            throw BadValue("sprite count " + text + " is impossible: counts are 0 or more");
        counts.push_back(static_cast<int>(count));
    }
    return counts;
}

std::vector<unsigned> flag_sets_from(const std::vector<std::string> &texts)
{
    std::vector<unsigned> sets;
    for (const std::string &text : texts) {
        unsigned flags = 0;
        if (!parse_flag_set(text, &flags))
            throw BadValue("flag set \"" + text + "\" is not none or a '+' list of hw, flip, fast, fullscreen");
        sets.push_back(flags);
    }
    return sets;
}

std::vector<ScreenSize> sizes_from(const std::vector<std::string> &texts)
{
    std::vector<ScreenSize> sizes;
    for (const std::string &text : texts) {
        ScreenSize size;
        if (!parse_screen_size(text, &size))
            throw BadValue("screen size \"" + text + "\" is not WIDTHxHEIGHT with sides from 1 to 16384");
        sizes.push_back(size);
    }
    return sizes;
}

void check_drivers(const std::vector<std::string> &drivers)
{
    for (const std::string &driver : drivers) {
        if (driver != "dummy" && driver != "x11" && driver != "xvfb")
            throw BadValue("video driver \"" + driver + "\" is not dummy, x11 or xvfb");
    }
}

void check_positive_seconds(double seconds, const char *what)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds) || seconds > 86400.0)
        throw BadValue(std::string(what) + " must be more than 0 and at most 86400 seconds");
}

std::string one_line(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

CommandLine read_command_line(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    CommandLine line;
    SweepOptions &sweep = line.sweep;
    CompareOptions &compare = line.compare;
    for (int i = 0; i < argc; ++i)
        sweep.command_line.push_back(argv[i]);

    CLI::App app("Runs spritebench over a matrix of configurations and SDL runtimes, several times each, "
                 "and reports the spread.",
                 "spritebench-sweep");
    app.require_subcommand(0, 1);

    std::vector<std::string> depths = {"8", "16", "32"};
    std::vector<std::string> counts = {"100", "1000", "10000"};
    std::vector<std::string> flag_sets = {"none"};
    std::vector<std::string> sizes = {"640x480"};
    std::vector<std::string> drivers = {"dummy"};
    std::vector<std::string> runtimes;
    std::uint64_t seed = 0;

    app.add_option("-d,--depths", depths, "Depths in bits per pixel, comma-separated")
        ->delimiter(',')
        ->type_name("BPP,...")
        ->capture_default_str();
    app.add_option("-n,--counts", counts, "Sprite counts, comma-separated")
        ->delimiter(',')
        ->type_name("N,...")
        ->capture_default_str();
    app.add_option("-f,--flags", flag_sets, "Flag sets: none, or hw, flip, fast, fullscreen joined by '+'")
        ->delimiter(',')
        ->type_name("SET,...")
        ->capture_default_str();
    app.add_option("-s,--sizes", sizes, "Screen sizes")
        ->delimiter(',')
        ->type_name("WxH,...")
        ->capture_default_str();
    app.add_option("--drivers", drivers,
                   "Video drivers: dummy, x11 (the display in DISPLAY), xvfb (an Xvfb started for the sweep)")
        ->delimiter(',')
        ->type_name("DRIVER,...")
        ->capture_default_str();
    app.add_option("-r,--runtimes", runtimes,
                   "SDL runtimes: system, DIR or NAME=DIR holding libSDL-1.2.so.0 "
                   "(default: system, and sdl12-compat where installed)")
        ->delimiter(',')
        ->type_name("RUNTIME,...");
    app.add_option("-t,--time", sweep.run_seconds, "Seconds per run")->type_name("SECONDS")->capture_default_str();
    app.add_option("--runs", sweep.runs, "Measured runs per cell")->capture_default_str();
    app.add_option("--warmups", sweep.warmups, "Warm-up runs per cell, not counted")->capture_default_str();
    app.add_option("--timeout", sweep.timeout_seconds, "Seconds to wait after SIGTERM before killing a run")
        ->type_name("SECONDS")
        ->capture_default_str();
    CLI::Option *seed_option = app.add_option("--seed", seed, "Seed of the run order (default: random)");
    app.add_flag("--sequential", sweep.sequential, "Run cell after cell instead of interleaving them");
    app.add_option("-o,--output", sweep.output_dir, "Output directory (default: sweep-DATE-TIME)")->type_name("DIR");
    app.add_option("--benchmark", sweep.benchmark, "The spritebench executable (default: the one beside this)")
        ->type_name("PATH");
    app.add_option("--image", sweep.image, "The sprite image (default: icon.bmp beside the benchmark)")
        ->type_name("PATH");

    CLI::App *compare_command =
        app.add_subcommand("compare", "Compares sweeps' JSON summaries cell by cell, the first as baseline");
    compare_command->add_option("files", compare.files, "Summaries (summary.json), baseline first")
        ->required()
        ->type_name("JSON");
    CLI::Option *gate_option = compare_command->add_option(
        "--fail-if-slower", compare.fail_if_slower_percent,
        "Exit 1 when a significant slowdown against the baseline exceeds PCT percent")
        ->type_name("PCT");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        out << (compare_command->parsed() ? compare_command->help() : app.help());
        return line;
    } catch (const CLI::ParseError &error) {
        err << "spritebench-sweep: " << one_line(error.what()) << " (see --help)\n";
        line.status = 2;
        return line;
    }

    try {
        if (compare_command->parsed()) {
            line.command = Command::compare;
            compare.gate = gate_option->count() > 0;
            if (compare.files.size() < 2)
                throw BadValue("compare needs at least two summaries, the baseline first");
            if (compare.gate && !(compare.fail_if_slower_percent >= 0.0 && compare.fail_if_slower_percent < 100.0))
                throw BadValue("--fail-if-slower takes a percentage from 0 to below 100");
            return line;
        }
        line.command = Command::sweep;
        sweep.axes.depths = depths_from(depths);
        sweep.axes.sprite_counts = counts_from(counts);
        sweep.axes.flag_sets = flag_sets_from(flag_sets);
        sweep.axes.sizes = sizes_from(sizes);
        check_drivers(drivers);
        sweep.axes.drivers = drivers;
        sweep.axes.runtimes = runtimes;
        check_positive_seconds(sweep.run_seconds, "--time");
        check_positive_seconds(sweep.timeout_seconds, "--timeout");
        if (sweep.runs < 1)
            throw BadValue("--runs must be at least 1");
        if (sweep.warmups < 0)
            throw BadValue("--warmups must be 0 or more");
        if (seed_option->count() > 0)
            sweep.seed = seed;
        else
            sweep.seed = std::random_device()();
    } catch (const BadValue &error) {
        err << "spritebench-sweep: " << error.what() << "\n";
        line.command = Command::done;
        line.status = 2;
    }
    return line;
}
