// The sweep's own options, the program's top level: the matrix, runs and
// rounds, frame times, fixed work, counted runs, shards and the runs'
// environment; and the sweep as the table's first entry.
#include "sweep/commands/commands.h"

#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "sweep/cli/input_script.h"
#include "sweep/commands/matrix_options.h"
#include "sweep/commands/option_values.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/sweep.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Defines the sweep's options on the program's top-level App and turns what was typed into a
// SweepOptions for run_sweep. Values that fit a plain field are bound to it directly; those that
// need parsing or a test for absence go into OptionTexts first. After the parse, the check built
// in add_sweep runs the steps in a fixed order: trim unused axes, check the shared options, settle
// fixed work and counted runs, then read the input script and the environment. Later steps rely on
// fields that earlier ones set, and a bad value ends the check by throwing Error.
void add_counted_options(CLI::App &app, SweepOptions &sweep, OptionTexts &texts)
{
    // Without extra arguments disabled, CLI11 would let a vector option take every following word;
    // this way each --program takes one NAME=COMMAND.
    app.add_option("--program", sweep.programs,
                   "An SDL 1.2 program as a benchmark, NAME=COMMAND: its executable and arguments split at "
                   "spaces, a first word @DIR running it in DIR; give it again for more, each a value of the "
                   "benchmark axis, timed by the frame probe")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    app.add_option("--input", sweep.input,
                   "Key presses and left clicks the frame probe injects after given frames, counted from 1: "
                   "FRAME:key=NAME (SDL 1.2's key names without SDLK_) or FRAME:click=XxY, separated by commas")
        ->type_name("SCRIPT")
        ->check(not_empty);
    // Kept as text, like the other counts here, so that "" still means not given and count_from
    // can refuse signs and oversized numbers.
    app.add_option("--frames", texts.run_frames,
                   "Fixed work: end every run after N presented frames (instead of --time)")
        ->type_name("N");
    app.add_flag("--counted", sweep.counted.enabled,
                 "Run every run under valgrind's callgrind with a fixed simulated cache and count the work of "
                 "each frame: instructions, data reads and writes, cache misses, estimated cycles, and where "
                 "they go");
    app.add_flag("--native-profile", sweep.native_profile.enabled,
                 "After the sweep's runs, one more run of each cell on the wall clock (--time long), sampled "
                 "by perf record: where native time goes by library, function and SDL call, beside the "
                 "counted profile");
    app.add_option("--warmup-frames", texts.warmup_frames,
                   "Counted: frames presented before the count starts, 1 or more (default: 2)")
        ->type_name("N");
    app.add_option("--cache-i1", texts.cache_i1,
                   "Counted: the simulated L1 instruction cache (default: 32768,8,64)")
        ->type_name("SIZE,WAYS,LINE");
    app.add_option("--cache-d1", texts.cache_d1, "Counted: the simulated L1 data cache (default: 32768,8,64)")
        ->type_name("SIZE,WAYS,LINE");
    app.add_option("--cache-ll", texts.cache_ll,
                   "Counted: the simulated last-level cache (default: 8388608,16,64)")
        ->type_name("SIZE,WAYS,LINE");
    app.add_option("--count-threads", texts.count_threads,
                   "Counted: the threads a run's counts are, main (the main thread's alone, each other thread "
                   "counted apart) or all (together) (default: main)")
        ->type_name("main|all");
    app.add_option("--cost-model", sweep.counted.cost_model,
                   "Counted: a calibration (calibrate's calibration.json) whose fitted model gives every cell's "
                   "native time a frame beside its count, named with its measured error")
        ->type_name("FILE")
        ->check(not_empty);
    app.add_option("--profile-functions", texts.profile_functions,
                   "Counted and --native-profile: the top functions kept per cell (default: 10)")
        ->type_name("N");
    app.add_option("-j,--jobs", texts.jobs, "Counted: runs at a time (default: the cores the sweep may use)")
        ->type_name("N");
    app.add_option("--shard", texts.shard,
                   "Run only the K-th of N slices of the plan (a stable split by configuration)")
        ->type_name("K/N");
}

// The matrix options come first, which also places them first in the help. CLI11 keeps references
// into sweep and texts, so both must live until the parse is over.
void add_sweep_options(CLI::App &app, SweepOptions &sweep, OptionTexts &texts)
{
    add_matrix_options(app, sweep, texts);
    app.add_option("--runs", sweep.runs, "Measured runs per cell")->capture_default_str();
    app.add_option("--warmups", sweep.warmups, "Warm-up runs per cell, not counted")->capture_default_str();
    // Read as text because a negative number bound to an unsigned field could wrap around instead
    // of failing.
    app.add_option("--seed", texts.seed, "Seed of the run order (default: random)")->type_name("UINT");
    app.add_flag("--sequential", sweep.sequential, "Run cell after cell instead of interleaving them");
    app.add_flag("--frame-times", sweep.frame_times,
                 "Record every frame's time through the frame probe: percentiles, lows and stutters");
    app.add_option("--placement-seed", texts.placement_seed,
                   "Start the sprites of every run from this seed, through the frame probe")
        ->type_name("UINT");
    app.add_option("--trace", texts.trace,
                   "With --frame-times: the run whose frame times each cell's trace shows: slowest, median, or "
                   "the cell's run N (from 1)")
        ->type_name("slowest|median|N")
        ->capture_default_str();
    app.add_option("--until", sweep.until_percent,
                   "After the planned runs, add rounds until every compared cell (values of benchmark, image "
                   "or runtime against the first) is decided or its 95 % interval is narrower than PCT percent")
        ->type_name("PCT");
    app.add_option("--max-time", sweep.max_seconds,
                   "With --until: the most seconds the sweep may take, rounds added included")
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_option("--stutter-ms", sweep.stutter_ms,
                   "With --frame-times: a stutter is a frame longer than MS milliseconds (default: longer than "
                   "twice its run's median)")
        ->type_name("MS");
    app.add_option("--cpus", sweep.cpus,
                   "Run every run on these cores (such as 2-3,6), or auto: the cores that took the fewest "
                   "device interrupts over a short sample")
        ->type_name("LIST|auto")
        ->check(not_empty);
    // One value each time, as for --program; environment_from checks names and values after the
    // parse.
    app.add_option("--env", texts.environment,
                   "Set NAME in every run's environment, to VALUE or to the sweep's own value (counted runs "
                   "start from a clean environment); recorded in the summary")
        ->type_name("NAME[=VALUE]")
        ->allow_extra_args(false);
    add_counted_options(app, sweep, texts);
}

// "SIZE,WAYS,LINE" as valgrind checks it: the line a power of two of at
// least 16 bytes and the sets (size / (ways x line)) a whole power of two.
CacheLevel cache_level_from(const std::string &text, const char *what)
{
    std::vector<std::uint64_t> parts;
    // Each part must be a whole number from 1 up, so an empty or zero part throws here, before the
    // number of parts is looked at.
    for (const std::string &part : split_text(text, ','))
        parts.push_back(count_from(part, what, 1));
    // A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0,
    // while 96 & 95 is 64.
    auto power_of_two = [](std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; };
    if (parts.size() != 3)
        throw Error(std::string(what) + " \"" + text + "\" is not SIZE,WAYS,LINE");
    std::uint64_t size = parts[0], ways = parts[1], line = parts[2];
    // Worked through for 32768,8,64: 8 x 64 is 512 bytes a set, and 32768 / 512 gives 64 sets,
    // which passes. 49152,8,64 gives 96 sets and is refused, while 49152,12,64 gives 64 again. A
    // size below one set leaves a remainder and fails too. The bound on ways comes before the
    // product, so the multiplication cannot overflow.
    if (!power_of_two(line) || line < 16 || ways > 1024 || size % (ways * line) != 0 ||
        !power_of_two(size / (ways * line)) || size > (1ull << 34))
        throw Error(std::string(what) + " \"" + text +
                    "\" is not a cache valgrind simulates: the line a power of two of 16 bytes or more, and "
                    "SIZE / (WAYS x LINE) a power of two");
    return {static_cast<long long>(size), static_cast<int>(ways), static_cast<int>(line)};
}

// Reads K/N, with K counted from 1. Both bounds of K are enforced: count_from refuses 0, and the
// test after the try refuses a K above N.
Shard shard_from(const std::string &text)
{
    std::size_t slash = text.find('/');
    std::uint64_t index = 0, count = 0;
    try {
        // The empty message is never seen: the handler below catches it and count_from's errors
        // alike, and replaces them with one that quotes the whole text.
        if (slash == std::string::npos)
            throw Error("");
        index = count_from(text.substr(0, slash), "--shard", 1);
        // Everything after the first slash has to be a number, so "1/2/3" fails on "2/3".
        count = count_from(text.substr(slash + 1), "--shard", 1);
    } catch (const Error &) {
        throw Error("--shard \"" + text + "\" is not K/N with 1 <= K <= N");
    }
    // Outside the try, so this message is not replaced by the handler's. "3/2" ends here, and the
    // limit keeps both numbers well within an int.
    if (index > count || count > 100000)
        throw Error("--shard \"" + text + "\" is not K/N with 1 <= K <= N <= 100000");
    return {static_cast<int>(index), static_cast<int>(count)};
}

/*
 * --env NAME[=VALUE], each name once: a name as a shell writes one, and not
 * one the sweep sets for each run itself (the driver, runtime and probe
 * variables). NAME alone takes the sweep's own value, which must be set: a
 * value of "" would unset it in the run.
 */
std::vector<std::pair<std::string, std::string>> environment_from(const std::vector<std::string> &texts)
{
    std::vector<std::pair<std::string, std::string>> environment;
    for (const std::string &text : texts) {
        std::size_t equals = text.find('=');
        // With no equals sign find gives npos, and substr then takes the whole text as the name.
        // Only the first one splits, so "A=b=c" sets A to "b=c".
        std::string name = text.substr(0, equals);
        // The first character may not be a digit: "A1" and "_x" pass, "1A" does not.
        bool named = !name.empty() && (name[0] < '0' || name[0] > '9') &&
                     name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                         std::string::npos;
        if (!named)
            throw Error("--env \"" + text + "\" is not NAME or NAME=VALUE, NAME of letters, digits and _");
        // Letting one of these through would clash with the value the sweep sets for the run. The
        // rfind at position 0 is a prefix test that covers every SPRITEBENCH_PROBE_ name.
        if (name == "SDL_VIDEODRIVER" || name == "DISPLAY" || name == "LD_LIBRARY_PATH" || name == "LD_PRELOAD" ||
            name.rfind("SPRITEBENCH_PROBE_", 0) == 0 || name == "SPRITEBENCH_STACK_PADDING")
            throw Error("--env " + name +
                        ": the sweep sets it for each run itself (from --drivers, --runtimes and the probe)");
        // A linear search is enough for a few names, and the vector keeps the order in which they
        // were given.
        for (const auto &given : environment)
            if (given.first == name)
                throw Error("--env " + name + " is given twice");
        const char *own = std::getenv(name.c_str());
        // An unset variable and one set to "" both become an empty value here, and both are
        // refused below, as is "NAME=" with nothing after it.
        std::string value = equals == std::string::npos ? (own ? own : "") : text.substr(equals + 1);
        if (value.empty())
            throw Error(equals == std::string::npos
                            ? "--env " + name + ": the sweep's environment has no " + name + " to pass on"
                            : "--env " + text + ": give a value, or " + name +
                                  " alone to pass on the sweep's own");
        environment.push_back({name, value});
    }
    return environment;
}

// Fixed work, counted runs, jobs and shards, once the rest is checked.
void check_counted(const CLI::App &app, const OptionTexts &texts, SweepOptions &sweep)
{
    CountedOptions &counted = sweep.counted;
    // Since count_from demands at least 1 here, a typed --frames never leaves 0, and the tests
    // below can read sweep.frames == 0 as not given.
    if (!texts.run_frames.empty()) {
        sweep.frames = count_from(texts.run_frames, "--frames", 1);
        // A counted sweep's --time is its sampled runs'.
        if (app.count("--time") > 0 && !(counted.enabled && sweep.native_profile.enabled))
            throw Error("--time and --frames both say when a run ends; give one");
    }
    if (!texts.shard.empty())
        sweep.shard = shard_from(texts.shard);
    if (!texts.profile_functions.empty()) {
        // Either kind of profile makes the option meaningful, so it is refused only when both are
        // off.
        if (!counted.enabled && !sweep.native_profile.enabled)
            throw Error("--profile-functions is for counted runs and native profiles; give --counted or "
                        "--native-profile");
        counted.profile_functions = static_cast<int>(
            count_from(texts.profile_functions, "--profile-functions", 0));
        if (counted.profile_functions > 1000)
            throw Error("--profile-functions takes at most 1000");
    }
    // The wall-clock half, which returns at its end. It asks CLI11 whether an option was typed, so
    // that a counted-only option is reported and not silently ignored.
    if (!counted.enabled) {
        for (const char *option :
             {"--warmup-frames", "--cache-i1", "--cache-d1", "--cache-ll", "--count-threads", "--cost-model"})
            if (app.count(option) > 0)
                throw Error(std::string(option) + " is for counted runs; give --counted");
        if (app.count("--jobs") > 0)
            throw Error("--jobs is for counted sweeps: wall-clock runs side by side would take each other's "
                        "time and caches, so they run one at a time");
        // A run that ends after N frames has no set length in seconds, so it gets a longer
        // timeout, unless --timeout was typed. This overwrites the value check_sweep has already
        // checked.
        if (sweep.frames > 0 && app.count("--timeout") == 0)
            sweep.timeout_seconds = 300.0;
        // Timed by the probe from the second frame's end (sweep/run/frame_log.h).
        if (sweep.frames > 0 && sweep.frames < 3)
            throw Error("--frames " + std::to_string(sweep.frames) +
                        " is too few to time on the wall clock: a rate is timed from the second frame's end to "
                        "the last's, the first frame taking the start-up; give 3 or more, or --counted");
        return;
    }
    // From here on the sweep is counted. These refusals come before any default is filled in, so
    // they judge what was typed.
    if (sweep.until_percent > 0.0)
        throw Error("--until and --counted do not go together: a counted cell's runs agree, so more rounds "
                    "would tell nothing more");
    if (sweep.frame_times)
        throw Error("--frame-times and --counted do not go together: under callgrind a frame takes some 50 "
                    "times as long, so its time says nothing");
    if (app.count("--time") > 0 && !sweep.native_profile.enabled)
        throw Error("--time does not apply to counted runs, which end after --frames (default 10); with "
                    "--native-profile it is the sampled run's");
    // A counted run always ends by frames, so one without --frames gets 10.
    if (sweep.frames == 0)
        sweep.frames = 10;
    if (!texts.warmup_frames.empty()) {
        // The least value passed is 0 so that a typed 0 gets past count_from and meets the message
        // below, which gives the reason.
        counted.warmup_frames = count_from(texts.warmup_frames, "--warmup-frames", 0);
        if (counted.warmup_frames == 0)
            throw Error("--warmup-frames takes 1 or more (default 2): the count starts after that many presented "
                        "frames, and with none it would take in the program's start-up (SDL's start, the video "
                        "mode, the sprite's loading), which is no frame's work");
    }
    // Each level is replaced only when given; the others keep the defaults already in
    // counted.cache.
    if (!texts.cache_i1.empty())
        counted.cache.i1 = cache_level_from(texts.cache_i1, "--cache-i1");
    if (!texts.cache_d1.empty())
        counted.cache.d1 = cache_level_from(texts.cache_d1, "--cache-d1");
    if (!texts.cache_ll.empty())
        counted.cache.ll = cache_level_from(texts.cache_ll, "--cache-ll");
    // An empty text or "main" changes nothing and leaves the field's default; every other word but
    // "all" is refused.
    if (texts.count_threads == "all")
        counted.threads = CountedThreads::all;
    else if (!texts.count_threads.empty() && texts.count_threads != "main")
        throw Error("--count-threads takes main or all, not \"" + texts.count_threads + "\"");
    // Counted runs have defaults of their own, set only where the option was not typed. A typed
    // --runs 1 is kept and fails the next test, since one run has nothing to agree with.
    if (app.count("--runs") == 0)
        sweep.runs = 2;
    if (sweep.runs < 2)
        throw Error("a counted cell runs at least twice (--runs 2 or more), so that its runs can show they agree");
    // Unless asked for, no warm-up runs: what is counted is simulated work, not time on a machine
    // that has to settle.
    if (app.count("--warmups") == 0)
        sweep.warmups = 0;
    // Simulation under callgrind is many times slower than a native run, so the wait is longer
    // unless the user chose one.
    if (app.count("--timeout") == 0)
        sweep.timeout_seconds = 600.0;
    // Every run then starts its sprites from the same seed, so that runs of a cell can agree. A
    // typed 0 is kept, because the test is for an absent seed and not for zero.
    if (!sweep.placement_seed)
        sweep.placement_seed = 1;
    sweep.jobs = texts.jobs.empty() ? 0 : static_cast<int>(count_from(texts.jobs, "--jobs", 1));
    if (sweep.jobs > 1024)
        throw Error("--jobs takes at most 1024");
}

// Binds the options and returns the check to call once the parse is done. Both app and line are
// held by address, so they must outlive the result.
ParsedCommand add_sweep(CLI::App &app, CommandLine &line)
{
    // On the heap because CLI11 writes into these texts after this function has returned. The
    // check holds the shared pointer that keeps them alive, so the result must be kept until
    // parsing and checking are over.
    auto texts = std::make_shared<OptionTexts>();
    add_sweep_options(app, line.sweep, *texts);
    CLI::App *top = &app;
    auto check = [top, texts, &line] {
        // Set first, because check_sweep sees the texts alone and cannot ask CLI11 what was typed.
        texts->until_given = top->count("--until") > 0;
        texts->max_time_given = top->count("--max-time") > 0;
        // Trimming has to precede check_sweep, which copies the axis lists into line.sweep; a
        // later trim would change nothing there.
        keep_one_value_for_programs(*top, line.sweep, *texts);
        check_sweep(*texts, line.sweep);
        // Comes after check_sweep because it overrides runs, warm-ups, timeout and placement seed
        // with counted defaults.
        check_counted(*top, *texts, line.sweep);
        // Waits for check_counted, which settles both numbers. The frames passed along include the
        // warm-up ones in a counted sweep: 10 frames after 3 warm-up frames make 13. A wall-clock
        // sweep adds none.
        if (!line.sweep.input.empty())
            line.sweep.probe_input = probe_input_from(line.sweep.input,
                                                      line.sweep.frames + (line.sweep.counted.enabled
                                                                               ? line.sweep.counted.warmup_frames
                                                                               : 0));
        line.sweep.environment = environment_from(texts->environment);
    };
    // The sweep has no subcommand of its own, so the program's App stands in for one and its help
    // is the whole program's.
    return {top, check, [top] { return top->help(); }};
}

} // namespace

CommandEntry sweep_command()
{
    // The empty name goes with that: there is no word to type for a sweep. The run step reads the
    // checked options from the CommandLine and passes on both streams.
    return {Command::sweep, "", add_sweep, [](const CommandLine &line, std::ostream &out, std::ostream &err) {
                return run_sweep(line.sweep, out, err);
            }};
}

} // namespace sweep
