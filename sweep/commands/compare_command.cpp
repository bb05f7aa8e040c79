// compare's options: the summaries, the axis, the noise and drift, the
// measure, the outputs and the gate, and their checks.
#include "sweep/commands/commands.h"

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/commands/option_values.h"
#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"

namespace sweep {

namespace {

// compare --measure's help, its lists from the table of measures.
std::string measure_help()
{
    // Joins the names of one group's measures with commas, so the help follows the table of
    // measures when a row is added or renamed.
    auto names_in = [](MeasureGroup group) {
        std::vector<std::string> names;
        for (const Measure *measure : measures_in(group))
            names.push_back(measure->name);
        return fmt::format("{}", fmt::join(names, ", "));
    };
    // The five placeholders are filled in order: the frame rate's name, the frame-time names, the
    // usage names, the counted lead and the counted names. A change to the text must keep the
    // arguments in step.
    return fmt::format("Compare this measure run by run instead of the frame rate ({}): a frame-time figure (with "
                       "--frame-times: {}) or a resource-usage one ({}); for those where less is better the ratio "
                       "is baseline / candidate, so that below 1 is worse. Counted summaries compare on {} (their "
                       "default) or another counted one ({})",
                       frame_rate_measure().name, names_in(MeasureGroup::frame_times),
                       names_in(MeasureGroup::usage), lead_measure(true).name, names_in(MeasureGroup::counted));
}

// Binds each option straight to a field of compare, which must therefore outlive the parse. Rules
// that involve more than one option are left to check_compare.
CLI::App *add_compare_command(CLI::App &app, CompareOptions &compare)
{
    CLI::App *command = app.add_subcommand(
        "compare", "Compares sweeps' JSON summaries cell by cell, the first as baseline, or within one summary "
                   "the values of an axis (--by)");
    command->add_option("files", compare.files, "Summaries (summary.json) as FILE or LABEL=FILE, baseline first")
        ->required()
        ->type_name("JSON");
    // The axis names serve twice, as the values --by accepts and as its placeholder in the help,
    // so both follow the table of axes.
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
    // The default depends on what is compared, so no single value can be shown from the field; the
    // help text spells them out, and noise_given later tells a given value from the field's 0.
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
    // The parse refuses only an empty name here; whether the name is a known measure is not tested
    // at this point. The default shown is the frame rate's name, from the field's initializer.
    command->add_option("--measure", compare.measure, measure_help())
        ->type_name("NAME")
        ->check(not_empty)
        ->capture_default_str();
    command->add_flag("--fail-if-inconclusive", compare.fail_if_inconclusive,
                      "With --fail-if-slower: exit 1 also when a cell could not be decided (inconclusive)");
    // Giving this option is what turns the gate on, and its value is the threshold.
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

// Runs after the parse: records which options were given, then refuses combinations that make no
// sense together. It takes the command itself because only the parser knows whether an option was
// on the line.
void check_compare(const CLI::App &command, CompareOptions &compare)
{
    // The count is used instead of the value because 0.0 is also the field's default and could not
    // tell "given" from "left out". These flags must be set before the tests below, which read
    // them.
    compare.gate = command.count("--fail-if-slower") > 0;
    compare.noise_given = command.count("--noise") > 0;
    compare.drift_given = command.count("--drift") > 0;
    compare.measure_given = command.count("--measure") > 0;
    if (compare.functions < 0 || compare.functions > 1000)
        throw Error("--changed-functions takes 0 to 1000");
    // Without --by the files are compared with each other, so one baseline and at least one
    // candidate are needed; with --by a single file holds both sides, and the next test insists on
    // exactly one.
    if (compare.by.empty() && compare.files.size() < 2)
        throw Error("compare needs at least two summaries, the baseline first, or one with --by");
    if (!compare.by.empty() && compare.files.size() != 1)
        throw Error("--by compares the values of an axis within one summary; give one");
    // With separate files the baseline is simply the first, so a named value would have no axis to
    // belong to.
    if (compare.by.empty() && !compare.baseline.empty())
        throw Error("--baseline names a value of the axis given with --by");
    // The percentages are checked only when given, here and for noise and drift below, so an
    // untouched default is never reported as a bad value.
    if (compare.gate)
        check_percent(compare.fail_if_slower_percent, "--fail-if-slower");
    // On its own this flag would change nothing, so it is refused rather than silently ignored.
    if (compare.fail_if_inconclusive && !compare.gate)
        throw Error("--fail-if-inconclusive widens the gate of --fail-if-slower PCT; give that too");
    if (compare.noise_given)
        check_percent(compare.noise_percent, "--noise");
    if (compare.drift_given)
        check_percent(compare.drift_percent, "--drift");
}

// The options bind directly to line.compare, so no shared texts are needed as in calibrate. The
// lambdas keep the command's pointer, which stays valid as long as app does, and a reference to
// line, which must outlive the check.
ParsedCommand add_compare(CLI::App &app, CommandLine &line)
{
    CLI::App *command = add_compare_command(app, line.compare);
    return {command, [command, &line] { check_compare(*command, line.compare); },
            [command] { return command->help(); }};
}

} // namespace

CommandEntry compare_command()
{
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that CommandEntry holds. The value run_compare returns becomes the exit status.
    return {Command::compare, "compare", add_compare,
            [](const CommandLine &line, std::ostream &out, std::ostream &err) {
                return run_compare(line.compare, out, err);
            }};
}

} // namespace sweep
