// The matrix options and the checks of what a sweep and a validation share.
#include "sweep/commands/matrix_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "sweep/commands/option_values.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/model/results.h"

namespace sweep {

namespace {

// Each value as the keys write it; the values of axes that set-up
// resolves (files, runtime directories) as given.
MatrixAxes checked_axes(const OptionTexts &texts)
{
    // Filled row by row in the order of axes(), each value list keeping the order in which the
    // values were typed.
    MatrixAxes checked;
    for (const Axis &row : axes()) {
        std::vector<std::string> &values = checked.of(row);
        for (const std::string &text : texts.axes[row.index]) {
            // Just the axes that reach the program's arguments or the video driver are rewritten
            // here; the others pass through untouched, so an error in them does not show at this
            // point.
            if (row.reaches != Reaches::arguments && row.reaches != Reaches::video_driver) {
                values.push_back(text);
                continue;
            }
            // A round trip through a throwaway Cell: set reads the text into it and text writes it
            // back, so different spellings of one value end up the same.
            Cell scratch{};
            row.set(&scratch, text);
            values.push_back(row.text(scratch));
        }
    }
    return checked;
}

void check_seconds(double seconds, double minimum, const char *what)
{
    // Negating the comparison refuses NaN too, since every comparison with NaN is false. The upper
    // bound is one day.
    if (!(seconds > 0.0) || !std::isfinite(seconds) || seconds > 86400.0)
        throw Error(std::string(what) + " must be more than 0 and at most 86400 seconds");
    // Matters for --time alone; the other callers pass a minimum of 0, which the test above
    // already exceeds.
    if (seconds < minimum)
        throw Error(fmt::format("{} {} is shorter than a run can be measured: the minimum is {} seconds", what,
                                seconds, minimum));
}

// CLI11 would take "-5" for an unsigned seed and wrap it around.
std::uint64_t seed_from(const std::string &text)
{
    // No seed given: draw one, so each such sweep gets its own order.
    if (text.empty())
        return std::random_device()();
    char *end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse
    // a good seed.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The digit scan is what stops "-5", which strtoull turns into 18446744073709551611 without an
    // error. 18446744073709551616 is all digits and is caught by ERANGE instead.
    if (text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' || errno == ERANGE)
        throw Error("--seed \"" + text + "\" is not a whole number from 0 to 18446744073709551615");
    return value;
}

// "slowest", "median" or a run number from 1.
TraceChoice trace_from(const std::string &text)
{
    TraceChoice choice;
    // The words are those the summary writes for them.
    for (TraceKind kind : {TraceKind::slowest, TraceKind::median}) {
        // The choice doubles as scratch: each kind is set in turn and its summary text compared
        // with what was typed, so a match can be returned as it is.
        choice.kind = kind;
        if (text == trace_choice_text(choice))
            return choice;
    }
    char *end = nullptr;
    errno = 0;
    // A text that does not start with a digit becomes run 0 and leaves end null, so " 7" and "+7"
    // are refused although strtol would take them. "12x" parses as 12 but leaves end at the x,
    // which the next test refuses.
    long run = text.empty() || text[0] < '0' || text[0] > '9' ? 0 : std::strtol(text.c_str(), &end, 10);
    if (run < 1 || run > 1000000 || errno != 0 || !end || *end != '\0')
        throw Error("--trace \"" + text + "\" is not slowest, median or a run number from 1");
    choice.kind = TraceKind::run;
    choice.run = static_cast<int>(run);
    return choice;
}

// The matrix options, one per row of the table of axes.
void add_axis_options(CLI::App &app, OptionTexts &texts)
{
    for (const Axis &row : axes()) {
        // row.index must be the row's position in axes(), because OptionTexts fills its lists in
        // that order. CLI11 keeps a reference to this list, so texts must outlive the parse.
        std::vector<std::string> &values = texts.axes[row.index];
        CLI::Option *option = app.add_option(row.option, values, row.help)->type_name(row.type_name);
        // A list axis splits at commas, so "1,2" gives two values. Any other takes one value each
        // time the option is given, which keeps it from swallowing the words that follow.
        if (row.list)
            option->delimiter(',');
        else
            option->allow_extra_args(false);
        if (!row.defaults.empty())
            option->capture_default_str();
    }
}

} // namespace

std::optional<std::uint32_t> placement_seed_from(const std::string &text)
{
    // An empty text means the option was not given and stays distinct from seed 0; a counted sweep
    // replaces that nullopt with 1.
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The 32-bit bound needs its own test: 4294967296 fits in unsigned long long, so it would pass
    // without ERANGE and be cut to 0 by the cast.
    if (text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' || errno == ERANGE ||
        value > 0xffffffffull)
        throw Error("--placement-seed \"" + text + "\" is not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value);
}

void add_matrix_options(CLI::App &app, SweepOptions &sweep, OptionTexts &texts)
{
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

void keep_one_value_for_programs(const CLI::App &command, const SweepOptions &sweep, OptionTexts &texts)
{
    // A typed --benchmark means built-in benchmarks run beside the programs, and those do use the
    // argument axes.
    if (sweep.programs.empty() || command.count("--benchmark") > 0)
        return;
    for (const Axis &row : axes()) {
        // The long name follows the last comma: "-t,--time" gives "--time". Without a comma rfind
        // returns npos, and adding 1 wraps to 0, which keeps the whole name.
        std::string long_name = std::string(row.option).substr(std::string(row.option).rfind(',') + 1);
        // Must happen before check_sweep copies the lists, or the matrix would repeat each program
        // for values it ignores.
        if (row.reaches == Reaches::arguments && command.count(long_name) == 0)
            texts.axes[row.index].resize(1);
    }
}

// Turns the texts into the typed fields of sweep and throws at the first bad value. check_counted
// relies on it having run, since it replaces some of the values set here.
void check_sweep(const OptionTexts &texts, SweepOptions &sweep)
{
    sweep.axes = checked_axes(texts);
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
    // Tested only when typed, so the field's own default need not be a valid percentage.
    if (texts.until_given && !(sweep.until_percent > 0.0 && sweep.until_percent < 100.0))
        throw Error("--until takes a percentage above 0 and below 100");
    check_seconds(sweep.max_seconds, 0.0, "--max-time");
    if (!texts.until_given && texts.max_time_given)
        throw Error("--max-time bounds the rounds that --until adds; give --until PCT too");
    // 0 is accepted as the value that selects twice the median; NaN fails both comparisons and is
    // refused.
    if (!(sweep.stutter_ms >= 0.0 && sweep.stutter_ms <= 4294.0))
        throw Error("--stutter-ms takes milliseconds from 0 to 4294 (0: twice the run's median)");
}

} // namespace sweep
