// Options of the sweep and of compare; every value is checked here so that
// a bad one stops the sweep before its first run.
#include "sweep/cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/cli/input_script.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/model/values.h"

namespace sweep {

namespace {

// The axes and the seed as typed, checked once CLI11 has split them.
struct Texts {
    // One list per axis, reached by the axis's id as an index. The constructor fills it in the
    // table's order, so the table's rows must stand in the order of their ids. Otherwise the
    // values of one axis would be read as another's.
    std::vector<std::vector<std::string>> axes;
    // Seeds and counts are kept as text, so that "" can mean not given and so that the functions
    // below decide what counts as a number.
    std::string seed;
    std::string placement_seed;
    // The frames validate captures. A sweep's --frames is one number with another meaning and goes
    // into run_frames.
    std::vector<std::string> frames = {"1", "2", "100"};
    std::string run_frames;
    std::string warmup_frames;
    std::string cache_i1, cache_d1, cache_ll;
    std::string jobs;
    std::string shard;
    std::string profile_functions;
    std::string count_threads;
    std::string trace = "slowest";
    std::vector<std::string> environment;
    // Set from the option counts after parsing, and for a plain sweep alone. They stay false for
    // validate and calibrate, which have no --until or --max-time, so check_sweep passes over
    // those rules there.
    bool until_given = false;
    bool max_time_given = false;

    Texts()
    {
        // The qualified name is needed because the member axes hides the function of the same name
        // inside this struct.
        for (const Axis &row : sweep::axes())
            axes.push_back(row.defaults);
    }
};

// Each value as the keys write it; the values of axes that set-up
// resolves (files, runtime directories) as given.
MatrixAxes checked_axes(const Texts &texts)
{
    MatrixAxes checked;
    for (const Axis &row : axes()) {
        std::vector<std::string> &values = checked.of(row.id);
        for (const std::string &text : texts.axes[static_cast<size_t>(row.id)]) {
            // Only values that end up as program arguments or as the video driver can be parsed at
            // this point. The others are copied unchanged.
            if (row.reaches != Reaches::arguments && row.reaches != Reaches::video_driver) {
                values.push_back(text);
                continue;
            }
            // Setting the value in a scratch cell and reading it back gives the one spelling used
            // in keys, so two ways of typing a value cannot make two different cells.
            Cell scratch{};
            row.set(&scratch, text);
            values.push_back(row.text(scratch));
        }
    }
    return checked;
}

void check_seconds(double seconds, double minimum, const char *what)
{
    // Written as a negated comparison so that NaN fails it too. The upper bound is one day: 86400
    // passes and 86401 does not.
    if (!(seconds > 0.0) || !std::isfinite(seconds) || seconds > 86400.0)
        throw Error(std::string(what) + " must be more than 0 and at most 86400 seconds");
    // Callers without a minimum of their own pass 0, which the first test has already made
    // impossible to fall below.
    if (seconds < minimum)
        throw Error(fmt::format("{} {} is shorter than a run can be measured: the minimum is {} seconds", what,
                                seconds, minimum));
}

// CLI11 would take "-5" for an unsigned seed and wrap it around.
std::uint64_t seed_from(const std::string &text)
{
    // An unset seed is drawn from the system's random source. It is an unsigned int, so a drawn
    // seed covers a smaller range than the 64 bits a typed one may use.
    if (text.empty())
        return std::random_device()();
    char *end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an earlier failure elsewhere would
    // otherwise be taken for this one's.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull itself skips leading blanks and accepts a sign, which the digits test rules out:
    // "+7" and " 7" fail like "-5". 18446744073709551616 consists of digits but overflows, which
    // ERANGE reports.
    if (text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' || errno == ERANGE)
        throw Error("--seed \"" + text + "\" is not a whole number from 0 to 18446744073709551615");
    return value;
}

// The probe hands the seed to srand, which takes 32 bits.
std::optional<std::uint32_t> placement_seed_from(const std::string &text)
{
    // No value is kept apart from the value 0, because 0 is a seed like the others.
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The range is tested before the cast below, which would turn 4294967296 into seed 0.
    if (text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' || errno == ERANGE ||
        value > 0xffffffffull)
        throw Error("--placement-seed \"" + text + "\" is not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value);
}

std::string one_line(std::string text)
{
    // Line breaks become blanks, then the blanks at the end are removed. "bad value\n" comes out
    // as "bad value", ready for the "(see --help)" that read_command_line appends.
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// For options whose "" would read as not given at all (--json "" writing
// nothing, --cpus "" pinning nothing, -o "" naming a directory itself).
const CLI::Validator not_empty(
    [](std::string &value) { return value.empty() ? std::string("an empty value names nothing") : std::string(); },
    "", "not empty");

// The matrix options, one per row of the table of axes.
void add_axis_options(CLI::App &app, Texts &texts)
{
    for (const Axis &row : axes()) {
        // CLI11 keeps a reference to this inner list and writes to it while parsing. texts must
        // therefore outlive the parse, and its outer vector must not grow once options are
        // registered.
        std::vector<std::string> &values = texts.axes[static_cast<size_t>(row.id)];
        CLI::Option *option = app.add_option(row.option, values, row.help)->type_name(row.type_name);
        // A list axis splits its value at commas. Other axes take one value each time the option
        // is given, so a comma stays part of the value and the words that follow are not
        // swallowed.
        if (row.list)
            option->delimiter(',');
        else
            option->allow_extra_args(false);
        // The defaults are shown in the help only where there are some; the constructor of Texts
        // has already put them into values.
        if (!row.defaults.empty())
            option->capture_default_str();
    }
}

// The options a sweep and a validation share: the matrix, the run time and
// the files.
void add_matrix_options(CLI::App &app, SweepOptions &sweep, Texts &texts)
{
    // The axes' values go into texts for checked_axes to convert, while the run time and the files
    // go straight into the sweep's options. Both objects must stay in place until parsing is over.
    add_axis_options(app, texts);
    app.add_option("-t,--time", sweep.run_seconds, "Seconds per run")->type_name("SECONDS")->capture_default_str();
    app.add_option("--timeout", sweep.timeout_seconds, "Seconds to wait after SIGTERM before killing a run")
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_option("--startup-timeout", sweep.startup_seconds,
                   "Seconds a run may take to reach its frame loop; its time counts from there")
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_option("-o,--output", sweep.output_dir,
                   "Output directory (default: sweep-DATE-TIME, validate-DATE-TIME)")
        ->type_name("DIR")
        ->check(not_empty);
    app.add_flag("--force", sweep.force,
                 "Use an output directory that is not empty, removing the files of an earlier sweep there");
    app.add_option("--probe", sweep.probe,
                   "The frame probe library (default: libspritebench-probe.so beside this)")
        ->type_name("PATH")
        ->check(not_empty);
}

void add_counted_options(CLI::App &app, SweepOptions &sweep, Texts &texts)
{
    // Without allow_extra_args(false) an option bound to a vector would also take the words after
    // its value. Here each further program needs its own --program.
    app.add_option("--program", sweep.programs,
                   "An SDL 1.2 program as a benchmark, NAME=COMMAND: its executable and arguments split at "
                   "spaces, a first word @DIR running it in DIR; give it again for more, each a value of the "
                   "benchmark axis, timed by the frame probe")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    // Kept as typed. The script can be checked only once the last frame of a run is known, and
    // that depends on --frames, --counted and --warmup-frames.
    app.add_option("--input", sweep.input,
                   "Key presses and left clicks the frame probe injects after given frames, counted from 1: "
                   "FRAME:key=NAME (SDL 1.2's key names without SDLK_) or FRAME:click=XxY, separated by commas")
        ->type_name("SCRIPT")
        ->check(not_empty);
    // Goes into run_frames as text, so that check_counted can tell a missing --frames, which
    // counted runs replace by 10, from one that was given.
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
    // Only the path is stored here; opening and reading the calibration is not part of parsing.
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

void add_sweep_options(CLI::App &app, SweepOptions &sweep, Texts &texts)
{
    add_matrix_options(app, sweep, texts);
    // The help shows the defaults of wall-clock runs. When --runs or --warmups is not given,
    // check_counted replaces them for counted runs by 2 and 0.
    app.add_option("--runs", sweep.runs, "Measured runs per cell")->capture_default_str();
    app.add_option("--warmups", sweep.warmups, "Warm-up runs per cell, not counted")->capture_default_str();
    app.add_option("--seed", texts.seed, "Seed of the run order (default: random)")->type_name("UINT");
    app.add_flag("--sequential", sweep.sequential, "Run cell after cell instead of interleaving them");
    app.add_flag("--frame-times", sweep.frame_times,
                 "Record every frame's time through the frame probe: percentiles, lows and stutters");
    app.add_option("--placement-seed", texts.placement_seed,
                   "Start the sprites of every run from this seed, through the frame probe")
        ->type_name("UINT");
    // Kept as text because it takes two words or a number. trace_from sorts them out.
    app.add_option("--trace", texts.trace,
                   "With --frame-times: the run whose frame times each cell's trace shows: slowest, median, or "
                   "the cell's run N (from 1)")
        ->type_name("slowest|median|N")
        ->capture_default_str();
    // The value alone cannot show whether the option was given. read_command_line asks for its
    // count, so that --until 0 is refused instead of passing as no --until.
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
    // One assignment for each --env and no splitting at commas, so a value may contain commas.
    // environment_from takes the names and values apart.
    app.add_option("--env", texts.environment,
                   "Set NAME in every run's environment, to VALUE or to the sweep's own value (counted runs "
                   "start from a clean environment); recorded in the summary")
        ->type_name("NAME[=VALUE]")
        ->allow_extra_args(false);
    add_counted_options(app, sweep, texts);
}

CLI::App *add_validate_command(CLI::App &app, ValidateOptions &validate, Texts &texts)
{
    CLI::App *command = app.add_subcommand(
        "validate", "Runs every configuration once on every runtime from one sprite placement and compares the "
                    "screens they drew at chosen frames, pixel by pixel");
    // The options fill a SweepOptions inside ValidateOptions, which lets check_sweep apply the
    // sweep's rules to a validation too.
    add_matrix_options(*command, validate.sweep, texts);
    // The preset 1, 2 and 100 show in the help and are replaced when the option is given. The
    // texts become numbers in check_validate.
    command->add_option("--frames", texts.frames, "Frames to capture and compare, counted from 1")
        ->delimiter(',')
        ->type_name("N,...")
        ->capture_default_str();
    command->add_option("--placement-seed", texts.placement_seed, "Seed the sprites start from (default: 1)")
        ->type_name("UINT");
    command
        ->add_option("--program", validate.sweep.programs,
                     "An SDL 1.2 program to validate, NAME=COMMAND as for a sweep: its screens at --frames "
                     "captured on every runtime and compared; give it again for more")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    command
        ->add_option("--input", validate.sweep.input,
                     "Key presses and left clicks the frame probe injects after given frames, as for a sweep, so "
                     "that the frames compared can be play")
        ->type_name("SCRIPT")
        ->check(not_empty);
    return command;
}

/*
 * calibrate: the matrix, the timed runs (runs, time, warm-ups, cores) and
 * the counted ones (frames, jobs).
 */
CLI::App *add_calibrate_command(CLI::App &app, CalibrateOptions &calibrate, Texts &texts)
{
    CLI::App *command = app.add_subcommand(
        "calibrate", "Runs the plan counted and then timed (runs paired by round, on pinned cores), fits a cost "
                     "model of the counts to the machine's time and prints, per cell and per pair of cells, the "
                     "native ratio beside each model's and its error; keeps it all as calibration.json");
    // The matrix lands in calibrate.sweep, the one set of options from which the counted and the
    // timed sweep are both made.
    add_matrix_options(*command, calibrate.sweep, texts);
    command->add_option("--runs", calibrate.sweep.runs, "Timed runs per cell")->capture_default_str();
    command->add_option("--warmups", calibrate.sweep.warmups, "Timed warm-up runs per cell, not counted")
        ->capture_default_str();
    command
        ->add_option("--cpus", calibrate.sweep.cpus,
                     "Run every timed run on these cores (such as 3), or auto (default: any core)")
        ->type_name("LIST|auto")
        ->check(not_empty);
    // Read straight into a number, unlike a sweep's --frames, because it has a default and needs
    // no test of whether it was given. read_command_line refuses values below 1.
    command->add_option("--frames", calibrate.counted_frames, "Counted frames of each counted run")
        ->capture_default_str();
    command->add_option("-j,--jobs", texts.jobs, "Counted runs at a time (default: the cores the sweep may use)")
        ->type_name("N");
    // Changes nothing in the checks: -o is still required, as it names the directory whose sweeps
    // are fitted again.
    command->add_flag("--refit", calibrate.refit,
                      "Fit again from the timed and counted sweeps an earlier calibration left in -o DIR, running "
                      "nothing");
    return command;
}

void check_validate(const Texts &texts, ValidateOptions &validate)
{
    // Cleared first, because the numbers are appended and frames already in the options would
    // otherwise be captured as well.
    validate.frames.clear();
    for (const std::string &text : texts.frames) {
        long frame = whole_number(text, "frame");
        if (frame < 1)
            throw Error("frame " + text + " is impossible: frames are counted from 1");
        validate.frames.push_back(static_cast<std::uint64_t>(frame));
    }
    // Also ensures that the list is not empty where its largest element is taken further down.
    if (validate.frames.empty() || validate.frames.size() > 64)
        throw Error("--frames takes 1 to 64 frame numbers");
    // The option's own default stays when no seed is typed. The result is then copied into the
    // sweep's options, overwriting what check_sweep put there, so this function must run after it.
    if (std::optional<std::uint32_t> seed = placement_seed_from(texts.placement_seed))
        validate.placement_seed = *seed;
    validate.sweep.placement_seed = validate.placement_seed;
    // A press after the last capture could change no frame compared.
    if (!validate.sweep.input.empty())
        validate.sweep.probe_input = probe_input_from(validate.sweep.input,
                                                      *std::max_element(validate.frames.begin(),
                                                                        validate.frames.end()));
}

CLI::App *add_merge_command(CLI::App &app, MergeOptions &merge)
{
    CLI::App *command = app.add_subcommand(
        "merge", "Joins the output directories of the shards of one sweep (--shard) into one sweep with all its "
                 "outputs");
    command->add_option("inputs", merge.inputs, "The shards' output directories")->required()->type_name("DIR");
    command->add_option("-o,--output", merge.output_dir, "Output directory of the joined sweep")
        ->required()
        ->type_name("DIR");
    command->add_flag("--force", merge.force,
                      "Use an output directory that is not empty, removing the files of an earlier sweep there");
    return command;
}

CLI::App *add_frames_command(CLI::App &app, FramesOptions &frames)
{
    CLI::App *command = app.add_subcommand(
        "frames", "Writes a run's frame times (a .sbf file of --frame-times) as CSV: frame, end, interval");
    command->add_option("file", frames.file, "The frame-time file, such as frame-times/run-0001.sbf")
        ->required()
        ->type_name("FILE.sbf");
    command->add_option("-o,--output", frames.output, "Write the CSV here (default: the standard output)")
        ->type_name("FILE");
    return command;
}

// compare --measure's help, its lists from the table of measures.
std::string measure_help()
{
    // Joins the names of one group of measures, so that a measure added to the table turns up in
    // the help without a change here.
    auto names_in = [](MeasureGroup group) {
        std::vector<std::string> names;
        for (const Measure *measure : measures_in(group))
            names.push_back(measure->name);
        return fmt::format("{}", fmt::join(names, ", "));
    };
    return fmt::format("Compare this measure run by run instead of the frame rate ({}): a frame-time figure (with "
                       "--frame-times: {}) or a resource-usage one ({}); for those where less is better the ratio "
                       "is baseline / candidate, so that below 1 is worse. Counted summaries compare on {} (their "
                       "default) or another counted one ({})",
                       frame_rate_measure().name, names_in(MeasureGroup::frame_times),
                       names_in(MeasureGroup::usage), lead_measure(true).name, names_in(MeasureGroup::counted));
}

CLI::App *add_compare_command(CLI::App &app, CompareOptions &compare)
{
    CLI::App *command = app.add_subcommand(
        "compare", "Compares sweeps' JSON summaries cell by cell, the first as baseline, or within one summary "
                   "the values of an axis (--by)");
    command->add_option("files", compare.files, "Summaries (summary.json) as FILE or LABEL=FILE, baseline first")
        ->required()
        ->type_name("JSON");
    // The names serve twice, as the values --by accepts and as the type shown in the help, so the
    // two cannot drift apart.
    std::vector<std::string> names;
    for (const Axis &row : axes())
        names.push_back(row.name);
    command
        ->add_option("--by", compare.by,
                     "Within one summary: compare the values of this axis, paired by round where the sweep "
                     "ran them back to back (benchmark, image, runtime), unpaired otherwise")
        ->check(CLI::IsMember(names))
        ->type_name(fmt::format("{}", fmt::join(names, "|")));
    command->add_option("--baseline", compare.baseline, "With --by: the baseline value (default: the first)")
        ->type_name("NAME");
    command
        ->add_option("--noise", compare.noise_percent,
                     "Changes within PCT percent count as the same (default 0.5 paired, 3 unpaired within one "
                     "summary, 10 between summaries)")
        ->type_name("PCT");
    command
        ->add_option("--drift", compare.drift_percent,
                     "Between separate summaries: how far sweeps of one build drift apart, added to each "
                     "interval (default 3)")
        ->type_name("PCT");
    command->add_option("--json", compare.json_path, "Write the comparison as JSON")
        ->type_name("FILE")
        ->check(not_empty);
    command->add_option("--markdown", compare.markdown_path, "Write the comparison as Markdown")
        ->type_name("FILE")
        ->check(not_empty);
    command->add_option("--html", compare.html_path, "Write the comparison as a self-contained HTML page")
        ->type_name("FILE")
        ->check(not_empty);
    command->add_option("--measure", compare.measure, measure_help())
        ->type_name("NAME")
        ->check(not_empty)
        ->capture_default_str();
    command->add_flag("--fail-if-inconclusive", compare.fail_if_inconclusive,
                      "With --fail-if-slower: exit 1 also when a cell could not be decided (inconclusive)");
    command
        ->add_option("--fail-if-slower", compare.fail_if_slower_percent,
                     "Exit 1 when a cell's 95 % interval lies wholly beyond PCT percent slower, the candidate "
                     "ran at 0 fps significantly more often, or a cell of a candidate failed, is incomplete, "
                     "missing or holds no runs")
        ->type_name("PCT");
    command
        ->add_option("--changed-functions", compare.functions,
                     "Counted: the functions whose cost changed most, shown per compared cell")
        ->type_name("N")
        ->capture_default_str();
    return command;
}

// "slowest", "median" or a run number from 1.
TraceChoice trace_from(const std::string &text)
{
    // A TraceChoice as constructed already means the slowest run, so that word needs no
    // assignment.
    TraceChoice choice;
    if (text == "slowest")
        return choice;
    if (text == "median") {
        choice.kind = TraceKind::median;
        return choice;
    }
    char *end = nullptr;
    errno = 0;
    // strtol is called only when the text starts with a digit. For "", "-1" or " 3" run is 0 and
    // end stays null, and both lead to the refusal below.
    long run = text.empty() || text[0] < '0' || text[0] > '9' ? 0 : std::strtol(text.c_str(), &end, 10);
    // "3x" stops at the x and fails on *end, and a number too large for a long fails on errno. The
    // bound of 1000000 also keeps the cast to int below exact.
    if (run < 1 || run > 1000000 || errno != 0 || !end || *end != '\0')
        throw Error("--trace \"" + text + "\" is not slowest, median or a run number from 1");
    choice.kind = TraceKind::run;
    choice.run = static_cast<int>(run);
    return choice;
}

void check_percent(double percent, const char *what)
{
    // Negated so that NaN is refused. 0 and 99.9 pass, 100 does not.
    if (!(percent >= 0.0 && percent < 100.0))
        throw Error(std::string(what) + " takes a percentage from 0 to below 100");
}

void check_compare(const CLI::App &command, CompareOptions &compare)
{
    // Whether an option was given is read from its count, because its value alone may equal the
    // default. The later checks and the comparison then work from these flags.
    compare.gate = command.count("--fail-if-slower") > 0;
    compare.noise_given = command.count("--noise") > 0;
    compare.drift_given = command.count("--drift") > 0;
    compare.measure_given = command.count("--measure") > 0;
    if (compare.functions < 0 || compare.functions > 1000)
        throw Error("--changed-functions takes 0 to 1000");
    // Comparing summaries takes two files or more, while --by works inside exactly one. Together
    // the two tests leave no other number of files.
    if (compare.by.empty() && compare.files.size() < 2)
        throw Error("compare needs at least two summaries, the baseline first, or one with --by");
    if (!compare.by.empty() && compare.files.size() != 1)
        throw Error("--by compares the values of an axis within one summary; give one");
    if (compare.by.empty() && !compare.baseline.empty())
        throw Error("--baseline names a value of the axis given with --by");
    if (compare.gate)
        check_percent(compare.fail_if_slower_percent, "--fail-if-slower");
    if (compare.fail_if_inconclusive && !compare.gate)
        throw Error("--fail-if-inconclusive widens the gate of --fail-if-slower PCT; give that too");
    // Checked only when given; otherwise the comparison picks the default, which depends on how
    // the cells are paired.
    if (compare.noise_given)
        check_percent(compare.noise_percent, "--noise");
    if (compare.drift_given)
        check_percent(compare.drift_percent, "--drift");
}

// A count of at least `least`, at most 2^40.
std::uint64_t count_from(const std::string &text, const char *what, std::uint64_t least)
{
    char *end = nullptr;
    errno = 0;
    // Parsed before the tests, which is harmless for bad text: strtoull then returns 0 or a
    // partial value, and the digits test below refuses the text whatever the value.
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // Empty text needs a test of its own, since find_first_not_of finds no wrong character in it.
    // least lets a caller allow 0, as --profile-functions does.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
        value < least || value > (1ull << 40))
        throw Error(fmt::format("{} \"{}\" is not a whole number from {} to {}", what, text, least, 1ull << 40));
    return value;
}

// "SIZE,WAYS,LINE" as valgrind checks it: the line a power of two of at
// least 16 bytes and the sets (size / (ways x line)) a whole power of two.
CacheLevel cache_level_from(const std::string &text, const char *what)
{
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    // <= and not <, so that a comma at the end leaves one more, empty part. "32768,8," is then
    // refused by count_from instead of passing as two parts.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        parts.push_back(count_from(part, what, 1));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // value & (value - 1) clears the lowest set bit, which leaves 0 for a power of two: 64 & 63 is
    // 0, while 48 & 47 is 32. Zero is excluded separately.
    auto power_of_two = [](std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; };
    if (parts.size() != 3)
        throw Error(std::string(what) + " \"" + text + "\" is not SIZE,WAYS,LINE");
    std::uint64_t size = parts[0], ways = parts[1], line = parts[2];
    // The order matters: line is known to be at least 16 and ways between 1 and 1024 before their
    // product divides, so it is neither 0 nor overflowing. 32768,8,64 gives 32768 / 512 = 64 sets
    // and passes. 49152,12,64 also gives 64, so the ways need not be a power of two.
    if (!power_of_two(line) || line < 16 || ways > 1024 || size % (ways * line) != 0 ||
        !power_of_two(size / (ways * line)) || size > (1ull << 34))
        throw Error(std::string(what) + " \"" + text +
                    "\" is not a cache valgrind simulates: the line a power of two of 16 bytes or more, and "
                    "SIZE / (WAYS x LINE) a power of two");
    // The bounds tested above make these casts exact, except that line has no limit of its own: it
    // divides size, so it is at most 2^34 and in practice a small number.
    return {static_cast<long long>(size), static_cast<int>(ways), static_cast<int>(line)};
}

Shard shard_from(const std::string &text)
{
    std::size_t slash = text.find('/');
    std::uint64_t index = 0, count = 0;
    try {
        // The empty Error is only a jump to the handler below, which replaces its text and
        // count_from's with one message about the K/N form.
        if (slash == std::string::npos)
            throw Error("");
        index = count_from(text.substr(0, slash), "--shard", 1);
        count = count_from(text.substr(slash + 1), "--shard", 1);
    } catch (const Error &) {
        throw Error("--shard \"" + text + "\" is not K/N with 1 <= K <= N");
    }
    // K counts from 1 and may equal N: 3/3 is the last of three slices and 4/3 is refused. The
    // bound on N also keeps both casts within an int.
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
        // The first = separates name and value, so "OPTS=a=b" gives OPTS the value "a=b". Without
        // a = the name is the whole text, because substr stops at its end.
        std::size_t equals = text.find('=');
        std::string name = text.substr(0, equals);
        // A digit is allowed inside the name but not at its start. The empty name is tested first,
        // before name[0] is looked at.
        bool named = !name.empty() && (name[0] < '0' || name[0] > '9') &&
                     name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                         std::string::npos;
        if (!named)
            throw Error("--env \"" + text + "\" is not NAME or NAME=VALUE, NAME of letters, digits and _");
        // Refused because the sweep's own settings for a run and the user's would compete for the
        // same variable. rfind with position 0 matches a prefix only, so the probe's variables are
        // covered as a group.
        if (name == "SDL_VIDEODRIVER" || name == "DISPLAY" || name == "LD_LIBRARY_PATH" || name == "LD_PRELOAD" ||
            name.rfind("SPRITEBENCH_PROBE_", 0) == 0 || name == "SPRITEBENCH_STACK_PADDING")
            throw Error("--env " + name +
                        ": the sweep sets it for each run itself (from --drivers, --runtimes and the probe)");
        // A repeated name is an error, so neither of the two values wins by its place on the
        // command line.
        for (const auto &given : environment)
            if (given.first == name)
                throw Error("--env " + name + " is given twice");
        const char *own = std::getenv(name.c_str());
        // getenv's null becomes "", so a variable that is unset and one that is set but empty end
        // in the same refusal below.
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
void check_counted(const CLI::App &app, const Texts &texts, SweepOptions &sweep)
{
    CountedOptions &counted = sweep.counted;
    // sweep.frames stays 0 unless --frames was given, and the code below uses 0 to mean that time
    // ends the runs.
    if (!texts.run_frames.empty()) {
        sweep.frames = count_from(texts.run_frames, "--frames", 1);
        // A counted sweep's --time is its sampled runs'.
        if (app.count("--time") > 0 && !(counted.enabled && sweep.native_profile.enabled))
            throw Error("--time and --frames both say when a run ends; give one");
    }
    if (!texts.shard.empty())
        sweep.shard = shard_from(texts.shard);
    if (!texts.profile_functions.empty()) {
        // The one counted option that also applies without --counted, because a native profile
        // lists functions too. It is therefore handled before the branch for wall-clock sweeps.
        if (!counted.enabled && !sweep.native_profile.enabled)
            throw Error("--profile-functions is for counted runs and native profiles; give --counted or "
                        "--native-profile");
        // 0 is allowed and keeps no functions.
        counted.profile_functions = static_cast<int>(
            count_from(texts.profile_functions, "--profile-functions", 0));
        if (counted.profile_functions > 1000)
            throw Error("--profile-functions takes at most 1000");
    }
    // Wall-clock sweeps end in this branch. Options that would have no effect are refused, not
    // ignored, so that a forgotten --counted is noticed.
    if (!counted.enabled) {
        for (const char *option :
             {"--warmup-frames", "--cache-i1", "--cache-d1", "--cache-ll", "--count-threads", "--cost-model"})
            if (app.count(option) > 0)
                throw Error(std::string(option) + " is for counted runs; give --counted");
        if (app.count("--jobs") > 0)
            throw Error("--jobs is for counted sweeps: wall-clock runs side by side would take each other's "
                        "time and caches, so they run one at a time");
        // A run that ends after a number of frames takes as long as it needs, so the limit is
        // raised to 300 seconds unless the user chose one.
        if (sweep.frames > 0 && app.count("--timeout") == 0)
            sweep.timeout_seconds = 300.0;
        // Timed by the probe from the second frame's end (sweep/run/frame_log.h).
        if (sweep.frames > 0 && sweep.frames < 3)
            throw Error("--frames " + std::to_string(sweep.frames) +
                        " is too few to time on the wall clock: a rate is timed from the second frame's end to "
                        "the last's, the first frame taking the start-up; give 3 or more, or --counted");
        // From here on the settings are for counted runs alone.
        return;
    }
    if (sweep.until_percent > 0.0)
        throw Error("--until and --counted do not go together: a counted cell's runs agree, so more rounds "
                    "would tell nothing more");
    if (sweep.frame_times)
        throw Error("--frame-times and --counted do not go together: under callgrind a frame takes some 50 "
                    "times as long, so its time says nothing");
    // With --native-profile the sampled run still goes by the clock, so --time keeps a meaning
    // there and is accepted.
    if (app.count("--time") > 0 && !sweep.native_profile.enabled)
        throw Error("--time does not apply to counted runs, which end after --frames (default 10); with "
                    "--native-profile it is the sampled run's");
    // Filled in only now, after the tests that need to tell a given --frames from a missing one.
    // read_command_line relies on it when it works out the last frame an input script may name.
    if (sweep.frames == 0)
        sweep.frames = 10;
    if (!texts.warmup_frames.empty()) {
        // Parsed with a least value of 0 so that 0 reaches the test below and gets the
        // explanation, not the general message about the range.
        counted.warmup_frames = count_from(texts.warmup_frames, "--warmup-frames", 0);
        if (counted.warmup_frames == 0)
            throw Error("--warmup-frames takes 1 or more (default 2): the count starts after that many presented "
                        "frames, and with none it would take in the program's start-up (SDL's start, the video "
                        "mode, the sprite's loading), which is no frame's work");
    }
    // A level that is not given keeps the default already in the options, so one cache can be
    // changed without restating the other two.
    if (!texts.cache_i1.empty())
        counted.cache.i1 = cache_level_from(texts.cache_i1, "--cache-i1");
    if (!texts.cache_d1.empty())
        counted.cache.d1 = cache_level_from(texts.cache_d1, "--cache-d1");
    if (!texts.cache_ll.empty())
        counted.cache.ll = cache_level_from(texts.cache_ll, "--cache-ll");
    // The empty text and "main" both leave the threads setting as constructed; other words are
    // refused.
    if (texts.count_threads == "all")
        counted.threads = CountedThreads::all;
    else if (!texts.count_threads.empty() && texts.count_threads != "main")
        throw Error("--count-threads takes main or all, not \"" + texts.count_threads + "\"");
    // The default is replaced before the minimum is tested. A missing --runs becomes 2, while an
    // explicit --runs 1 is refused.
    if (app.count("--runs") == 0)
        sweep.runs = 2;
    if (sweep.runs < 2)
        throw Error("a counted cell runs at least twice (--runs 2 or more), so that its runs can show they agree");
    if (app.count("--warmups") == 0)
        sweep.warmups = 0;
    // Runs under callgrind are many times slower than on the wall clock, hence the longer limit
    // when none was given.
    if (app.count("--timeout") == 0)
        sweep.timeout_seconds = 600.0;
    // The repeated runs of a cell are expected to agree, so they start their sprites from one
    // fixed seed. An explicit --placement-seed 0 is a value and is kept.
    if (!sweep.placement_seed)
        sweep.placement_seed = 1;
    // 0 means that no number was given; an explicit 0 is refused by count_from, so the two cannot
    // be confused.
    sweep.jobs = texts.jobs.empty() ? 0 : static_cast<int>(count_from(texts.jobs, "--jobs", 1));
    if (sweep.jobs > 1024)
        throw Error("--jobs takes at most 1024");
}

// history and its six actions, each a subcommand of its own.
struct HistoryCommands {
    // These pointers are owned by the CLI::App they were added to and are valid only as long as it
    // is.
    CLI::App *history = nullptr;
    // Each action's command with its value, so that after parsing check_history finds the action
    // by asking which command was used.
    std::vector<std::pair<CLI::App *, HistoryAction>> actions;
};

HistoryCommands add_history_command(CLI::App &app, HistoryOptions &history)
{
    HistoryCommands commands;
    commands.history = app.add_subcommand(
        "history", "Keeps sweeps in a store across commits: their series, change points, a page and a gate");
    // Accepts no action at all, so that check_history can answer with the list of actions instead
    // of the parser's own message.
    commands.history->require_subcommand(0, 1);
    // Builds one action with the options it shares with the others. They are registered on the
    // action's own command, so --store comes after the action's name, as in "history check --store
    // FILE".
    auto action = [&](const char *name, const char *help, HistoryAction value) {
        CLI::App *command = commands.history->add_subcommand(name, help);
        command->add_option("--store", history.store, "The history store, an SQLite file")
            ->type_name("FILE")
            ->capture_default_str();
        // add takes whole sweeps into the store, so it has no filters by cell or measure; the
        // actions that read the store do.
        if (value != HistoryAction::add) {
            command->add_option("--cell", history.cell_pattern, "Only cells whose key matches this shell pattern")
                ->type_name("PATTERN");
            command->add_option("--measure", history.measure, "Only this measure")
                ->type_name("NAME")
                ->check(not_empty);
        }
        commands.actions.push_back({command, value});
        return command;
    };
    // The gate's options, for check and for add, which can run the same check after adding. Both
    // write to the same fields, and only one action can be given on a command line.
    auto gate = [&](CLI::App *command) {
        command
            ->add_option("--fail-if-slower", history.fail_if_slower_percent,
                         "Exit 1 when the newest entry is slower than the segment before it by more than PCT "
                         "percent in some cell")
            ->type_name("PCT")
            ->capture_default_str();
        command
            ->add_option("--drift", history.drift_percent,
                         "Wall-clock: how far one sweep may stray from its level at the least")
            ->type_name("PCT");
        command->add_flag("--pass-first-entries", history.pass_first_entries,
                          "Exit 0, not 2, when nothing can be judged only because every series of the newest "
                          "entry is still too short (a new store's first entries)");
    };
    CLI::App *add = action("add", "Adds sweeps (their summary.json or directory) to the store",
                           HistoryAction::add);
    add->add_option("sources", history.sources, "Summaries or sweep directories")
        ->required()
        ->type_name("DIR|JSON");
    add->add_option("--commit", history.commit, "The commit measured (default: HEAD where in a git work tree)")
        ->type_name("REV");
    add->add_option("--label", history.label, "A label for the entries")->type_name("TEXT");
    add->add_option("--reference", history.reference,
                    "A benchmark of each sweep to pair the others with, round by round: their fps_ratio to it")
        ->type_name("NAME");
    add->add_flag("--check", history.check, "Then check the newest entry, as history check does");
    gate(add);
    action("show", "Prints each cell's series in commit order with its change points", HistoryAction::show);
    CLI::App *export_command = action("export", "Writes the series as JSON or CSV", HistoryAction::export_files);
    export_command->add_option("--json", history.json_path, "Write the series as JSON")->type_name("FILE");
    export_command->add_option("--csv", history.csv_path, "Write the series as CSV")->type_name("FILE");
    CLI::App *report = action("report", "Writes history.html: trend plots and change points",
                              HistoryAction::report);
    // report shares the threshold with the gate but not --drift or --pass-first-entries. That is
    // why check_history asks whether an action has an option before it reads it.
    report->add_option("-o,--output", history.output_dir, "Directory for history.html")
        ->required()
        ->type_name("DIR");
    report
        ->add_option("--fail-if-slower", history.fail_if_slower_percent,
                     "The threshold of the gate's state the page shows, as history check takes it")
        ->type_name("PCT")
        ->capture_default_str();
    gate(action("check",
                "Exits 1 when the newest entry is slower than the segment before it, 2 when there is "
                "too little to judge",
                HistoryAction::check));
    CLI::App *accept = action("accept",
                              "Accepts the step at a commit as the new level, which the gate then judges against",
                              HistoryAction::accept);
    // The positional commit of accept and the --commit of add fill the same field, so the check
    // for a leading - in check_history covers both.
    accept->add_option("commit", history.commit, "The step's commit, as the store names it")
        ->required()
        ->type_name("REV");
    return commands;
}

void check_history(const HistoryCommands &commands, HistoryOptions &history)
{
    bool acted = false;
    // parsed() is asked of the actions and not of history itself, which also counts as parsed when
    // it stands alone.
    for (const auto &action : commands.actions)
        acted = acted || action.first->parsed();
    if (!acted)
        throw Error("history takes an action: add, show, export, report, check or accept (see history --help)");
    for (const auto &action : commands.actions) {
        if (!action.first->parsed())
            continue;
        history.action = action.second;
        // The lookup comes first because count throws for an option the command does not have, and
        // show, export, report and accept have no --drift.
        history.drift_given = action.first->get_option_no_throw("--drift") && action.first->count("--drift") > 0;
        // Asks whether the action has the option, not whether it was given, so the default
        // threshold is checked as well.
        if (action.first->get_option_no_throw("--fail-if-slower"))
            check_percent(history.fail_if_slower_percent, "--fail-if-slower");
        if (history.drift_given)
            check_percent(history.drift_percent, "--drift");
    }
    if (history.store.empty())
        throw Error("--store names no file");
    // Looks at the first character only; a - further on, as in a branch name, is accepted.
    if (history.commit.rfind("-", 0) == 0)
        throw Error("--commit \"" + history.commit + "\" is not a revision");
    // Without a file to write, export would have no result.
    if (history.action == HistoryAction::export_files && history.json_path.empty() && history.csv_path.empty())
        throw Error("history export writes --json FILE, --csv FILE or both; give one");
}

void check_sweep(const Texts &texts, SweepOptions &sweep)
{
    // Converts the axes' texts, so changes to texts.axes, such as those of
    // keep_one_value_for_programs, must be made before this function is called.
    sweep.axes = checked_axes(texts);
    // --time has a real minimum, while the two timeouts only need to be above 0 and at most a day.
    check_seconds(sweep.run_seconds, minimum_run_seconds, "--time");
    check_seconds(sweep.timeout_seconds, 0.0, "--timeout");
    check_seconds(sweep.startup_seconds, 0.0, "--startup-timeout");
    if (sweep.runs < 1)
        throw Error("--runs must be at least 1");
    if (sweep.warmups < 0)
        throw Error("--warmups must be 0 or more");
    sweep.seed = seed_from(texts.seed);
    sweep.placement_seed = placement_seed_from(texts.placement_seed);
    sweep.trace = trace_from(texts.trace);
    // Tested only when --until was given, because the option's value without it need not lie in
    // that range. The negation again refuses NaN.
    if (texts.until_given && !(sweep.until_percent > 0.0 && sweep.until_percent < 100.0))
        throw Error("--until takes a percentage above 0 and below 100");
    check_seconds(sweep.max_seconds, 0.0, "--max-time");
    // --max-time has a default, so only the flag shows that the user asked for a bound without
    // asking for added rounds.
    if (!texts.until_given && texts.max_time_given)
        throw Error("--max-time bounds the rounds that --until adds; give --until PCT too");
    if (!(sweep.stutter_ms >= 0.0 && sweep.stutter_ms <= 4294.0))
        throw Error("--stutter-ms takes milliseconds from 0 to 4294 (0: twice the run's median)");
}

// The axes a program does not take keep one value, the first of their
// defaults, when only programs are run and none is given.
void keep_one_value_for_programs(const CLI::App &command, const SweepOptions &sweep, Texts &texts)
{
    // A --benchmark given beside --program means that spritebench runs too, and then the full
    // defaults of its axes are wanted.
    if (sweep.programs.empty() || command.count("--benchmark") > 0)
        return;
    for (const Axis &row : axes()) {
        // Takes the long name from an option text of the form "-x,--long". Without a comma rfind
        // returns npos, and npos + 1 wraps to 0, so the whole text is used.
        std::string long_name = std::string(row.option).substr(std::string(row.option).rfind(',') + 1);
        // Axes passed as program arguments would multiply the runs of a program that does not
        // receive them: defaults of 2 and 3 values would give 6 equal cells. An axis the user set
        // is left alone.
        if (row.reaches == Reaches::arguments && command.count(long_name) == 0)
            texts.axes[static_cast<size_t>(row.id)].resize(1);
    }
}

} // namespace

CommandLine read_command_line(int argc, char **argv)
{
    CommandLine line;
    // Recorded before parsing, so that the summaries hold the words as typed. The copies for
    // validate and calibrate are taken from this one.
    for (int i = 0; i < argc; ++i)
        line.sweep.command_line.push_back(argv[i]);
    line.validate.sweep.command_line = line.sweep.command_line;

    CLI::App app("Runs spritebench over a matrix of configurations and SDL runtimes, several times each, "
                 "and reports the spread.",
                 "spritebench-sweep");
    // No subcommand means a plain sweep, whose options sit on the app itself. Two subcommands at
    // once are refused.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("spritebench-sweep ") + SPRITEBENCH_VERSION,
                         "Print the version and exit");
    // For the completion: the table's measures, one a line (not in --help).
    bool list_measures = false;
    app.add_flag("--list-measures", list_measures)->group("");
    Texts texts;
    add_sweep_options(app, line.sweep, texts);
    CLI::App *compare_command = add_compare_command(app, line.compare);
    // validate and calibrate have Texts of their own, because their --frames, --jobs or seeds mean
    // other things and values typed for one command must not reach another.
    Texts validate_texts;
    CLI::App *validate_command = add_validate_command(app, line.validate, validate_texts);
    CLI::App *frames_command = add_frames_command(app, line.frames);
    HistoryCommands history_commands = add_history_command(app, line.history);
    CLI::App *merge_command = add_merge_command(app, line.merge);
    line.calibrate.sweep.command_line = line.sweep.command_line;
    Texts calibrate_texts;
    CLI::App *calibrate_command = add_calibrate_command(app, line.calibrate, calibrate_texts);

    try {
        // Fills the options and texts through the references registered above. The rules that join
        // several options are applied afterwards, for the chosen command only.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        // The help shown is that of the subcommand in use. The chain does not name history, whose
        // actions are looked up in the loop that follows.
        line.help = compare_command->parsed()     ? compare_command->help()
                    : validate_command->parsed()  ? validate_command->help()
                    : frames_command->parsed()    ? frames_command->help()
                    : merge_command->parsed()     ? merge_command->help()
                    : calibrate_command->parsed() ? calibrate_command->help()
                                                  : app.help();
        for (const auto &action : history_commands.actions) {
            if (action.first->parsed())
                line.help = action.first->help();
        }
        if (line.help == app.help() && history_commands.history->parsed())
            line.help = history_commands.history->help();
        // Returns before the checks, so --help works on a command line that would otherwise be
        // refused.
        return line;
    } catch (const CLI::CallForVersion &version) {
        // CLI11 delivers the version text through this exception. It derives from ParseError, as
        // the one for help does, so both handlers must stand before the general one.
        line.help = std::string(version.what()) + "\n";
        return line;
    } catch (const CLI::ParseError &error) {
        throw Error(one_line(error.what()) + " (see --help)");
    }

    // Tested first, so the list is printed whichever command is named beside it. It travels in
    // line.help like the other texts that are only printed.
    if (list_measures) {
        for (const Measure &measure : measures())
            line.help += std::string(measure.name) + "\n";
    } else if (compare_command->parsed()) {
        line.command = Command::compare;
        check_compare(*compare_command, line.compare);
    } else if (frames_command->parsed()) {
        line.command = Command::frames;
    } else if (merge_command->parsed()) {
        line.command = Command::merge;
    } else if (calibrate_command->parsed()) {
        line.command = Command::calibrate;
        // Runs with the until and max-time flags unset, so of the round-adding options only the
        // default of --max-time is checked.
        check_sweep(calibrate_texts, line.calibrate.sweep);
        // Stricter than the minimum of 1 in check_sweep, since a single round gives one log ratio
        // and no spread to form an interval from.
        if (line.calibrate.sweep.runs < 2)
            throw Error(
                "calibrate pairs timed runs by round: give --runs 2 or more (6 or more for a 95 % interval)");
        if (line.calibrate.counted_frames < 1)
            throw Error("--frames takes 1 or more");
        line.calibrate.sweep.jobs = calibrate_texts.jobs.empty()
                                        ? 0
                                        : static_cast<int>(count_from(calibrate_texts.jobs, "--jobs", 1));
        // A calibration has no default directory, unlike a sweep, so -o must be given here and for
        // --refit alike.
        if (line.calibrate.sweep.output_dir.empty())
            throw Error("calibrate writes its two sweeps and calibration.json into a directory: give -o DIR");
    } else if (history_commands.history->parsed()) {
        line.command = Command::history;
        check_history(history_commands, line.history);
    } else if (validate_command->parsed()) {
        line.command = Command::validate;
        // The order of these three matters: the axes are cut down before check_sweep converts
        // them, and check_validate then sets the placement seed that check_sweep would otherwise
        // overwrite.
        keep_one_value_for_programs(*validate_command, line.validate.sweep, validate_texts);
        check_sweep(validate_texts, line.validate.sweep);
        check_validate(validate_texts, line.validate);
    } else {
        line.command = Command::sweep;
        // Must be set before check_sweep, which reads both flags.
        texts.until_given = app.count("--until") > 0;
        texts.max_time_given = app.count("--max-time") > 0;
        keep_one_value_for_programs(app, line.sweep, texts);
        check_sweep(texts, line.sweep);
        // Comes after check_sweep, because it replaces defaults that check_sweep has set or
        // tested, such as the missing placement seed and the number of runs.
        check_counted(app, texts, line.sweep);
        // Has to follow check_counted, which settles the number of frames. A counted run presents
        // its warm-up frames first, so 10 counted frames after 2 warm-up frames allow presses up
        // to frame 12. For runs ended by time the number passed is 0.
        if (!line.sweep.input.empty())
            line.sweep.probe_input = probe_input_from(line.sweep.input,
                                                      line.sweep.frames + (line.sweep.counted.enabled
                                                                               ? line.sweep.counted.warmup_frames
                                                                               : 0));
        line.sweep.environment = environment_from(texts.environment);
    }
    return line;
}

} // namespace sweep
