// history's options: its six actions, each a subcommand of its own, and
// their checks.
#include "sweep/commands/commands.h"

#include <ostream>
#include <utility>
#include <vector>

#include "sweep/commands/option_values.h"
#include "sweep/error.h"
#include "sweep/history/history.h"

namespace sweep {

namespace {

// history and its six actions, each a subcommand of its own.
struct HistoryCommands {
    // Both this and the pointers in actions are borrowed: the CLI::App that created the
    // subcommands owns them and must outlive every copy of this struct.
    CLI::App *history = nullptr;
    std::vector<std::pair<CLI::App *, HistoryAction>> actions;
};

// Every action binds its options to the same HistoryOptions, so one field can be filled from
// several subcommands. That works because at most one action is parsed per command line.
HistoryCommands add_history_command(CLI::App &app, HistoryOptions &history)
{
    HistoryCommands commands;
    commands.history = app.add_subcommand(
        "history", "Keeps sweeps in a store across commits: their series, change points, a page and a gate");
    // Zero actions are let through the parse on purpose: check_history then throws a message that
    // lists the actions.
    commands.history->require_subcommand(0, 1);
    // Creates one action with the options the actions share and records it with its enum value,
    // which check_history later uses to find the action given.
    auto action = [&](const char *name, const char *help, HistoryAction value) {
        CLI::App *command = commands.history->add_subcommand(name, help);
        command->add_option("--store", history.store, "The history store, an SQLite file")
            ->type_name("FILE")
            ->capture_default_str();
        // The filters choose among stored series, so add, which takes new entries in, goes without
        // them.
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
    // The gate's options, shared by add (for its --check) and check. The report action takes just
    // the threshold and has no --drift, which check_history has to allow for.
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
    report->add_option("-o,--output", history.output_dir, "Directory for history.html")
        ->required()
        ->type_name("DIR");
    // Registered by hand instead of through gate, so that report does not accept --drift or
    // --pass-first-entries.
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
    // The same field as add's --commit, but positional and required here, so accept cannot run
    // without a commit.
    accept->add_option("commit", history.commit, "The step's commit, as the store names it")
        ->required()
        ->type_name("REV");
    return commands;
}

// Runs after the parse: finds the action given, stores it in history.action and checks the values
// CLI11 could not. It must come before run_history, which reads the action from the options.
void check_history(const HistoryCommands &commands, HistoryOptions &history)
{
    bool acted = false;
    for (const auto &action : commands.actions)
        acted = acted || action.first->parsed();
    if (!acted)
        throw Error("history takes an action: add, show, export, report, check or accept (see history --help)");
    for (const auto &action : commands.actions) {
        if (!action.first->parsed())
            continue;
        history.action = action.second;
        // Asking for the option first matters: count throws in CLI11 for a name the subcommand
        // never registered, as with --drift on show, export, report and accept.
        history.drift_given = action.first->get_option_no_throw("--drift") && action.first->count("--drift") > 0;
        // Checked wherever the option exists, even when it was not typed, so the default must lie
        // within 0 to below 100 as well.
        if (action.first->get_option_no_throw("--fail-if-slower"))
            check_percent(history.fail_if_slower_percent, "--fail-if-slower");
        // A drift that was not typed is left unchecked; drift_given tells the two cases apart.
        if (history.drift_given)
            check_percent(history.drift_percent, "--drift");
    }
    if (history.store.empty())
        throw Error("--store names no file");
    // rfind with position 0 looks at the start alone: "-x" is refused, "a-b" passes, and so does
    // an empty commit, which means none was given.
    if (history.commit.rfind("-", 0) == 0)
        throw Error("--commit \"" + history.commit + "\" is not a revision");
    // Without a file to write, an export would do nothing, so at least one of the two paths is
    // needed.
    if (history.action == HistoryAction::export_files && history.json_path.empty() && history.csv_path.empty())
        throw Error("history export writes --json FILE, --csv FILE or both; give one");
}

// Ties the options to their check and help. The check captures line by reference, so the
// CommandLine must still exist when it is called; the command pointers are copied.
ParsedCommand add_history(CLI::App &app, CommandLine &line)
{
    HistoryCommands commands = add_history_command(app, line.history);
    // The help of the action given, or of history itself.
    auto help = [commands] {
        // Before the parse, or when no action was named, no action counts as parsed and the loop
        // falls through to history's own help.
        for (const auto &action : commands.actions)
            if (action.first->parsed())
                return action.first->help();
        return commands.history->help();
    };
    return {commands.history, [commands, &line] { check_history(commands, line.history); }, help};
}

} // namespace

CommandEntry history_command()
{
    // The run step captures nothing and reads everything from the CommandLine, so the check must
    // have filled in the action by then. The error stream is not used.
    return {Command::history, "history", add_history,
            [](const CommandLine &line, std::ostream &out, std::ostream &) {
                return run_history(line.history, out);
            }};
}

} // namespace sweep
