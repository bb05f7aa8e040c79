// merge's options: the shards' directories and the joined output.
#include "sweep/commands/commands.h"

#include <ostream>

#include "sweep/merge.h"

namespace sweep {

namespace {

CLI::App *add_merge_command(CLI::App &app, MergeOptions &merge)
{
    CLI::App *command = app.add_subcommand(
        "merge", "Joins the output directories of the shards of one sweep (--shard) into one sweep with all its "
                 "outputs");
    command->add_option("inputs", merge.inputs, "The shards' output directories")->required()->type_name("DIR");
    // Required here, unlike the sweep's own output option: a joined sweep has no default
    // directory.
    command->add_option("-o,--output", merge.output_dir, "Output directory of the joined sweep")
        ->required()
        ->type_name("DIR");
    command->add_flag("--force", merge.force,
                      "Use an output directory that is not empty, removing the files of an earlier sweep there");
    return command;
}

ParsedCommand add_merge(CLI::App &app, CommandLine &line)
{
    CLI::App *command = add_merge_command(app, line.merge);
    // The check step is empty because CLI11 already enforces the required options.
    return {command, [] {}, [command] { return command->help(); }};
}

} // namespace

CommandEntry merge_command()
{
    return {Command::merge, "merge", add_merge, [](const CommandLine &line, std::ostream &out, std::ostream &err) {
                return run_merge(line.merge, out, err);
            }};
}

} // namespace sweep
