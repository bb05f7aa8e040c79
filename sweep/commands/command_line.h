// The command line of spritebench-sweep: the sweep's options or one
// subcommand's, read with CLI11 through the table of subcommands
// (sweep/commands/commands.h) and checked before anything runs.
#ifndef SPRITEBENCH_SWEEP_COMMANDS_COMMAND_LINE_H
#define SPRITEBENCH_SWEEP_COMMANDS_COMMAND_LINE_H

#include <string>

#include "sweep/cli/options.h"

namespace sweep {

enum class Command { sweep, compare, validate, frames, history, merge, calibrate, help };

struct CommandLine {
    Command command = Command::help;
    SweepOptions sweep;
    CompareOptions compare;
    ValidateOptions validate;
    FramesOptions frames;
    HistoryOptions history;
    MergeOptions merge;
    CalibrateOptions calibrate;
    std::string help; // the text to print for Command::help
};

// Throws Error (status 2) with one line for an unknown option or a bad value.
CommandLine read_command_line(int argc, char **argv);

} // namespace sweep

#endif
