// The subcommands as one table: each entry its name, the options it adds
// to the command line with the checks of their values, and the function
// that runs it on its output and error streams. The command line and
// main() both read the table.
#ifndef SPRITEBENCH_SWEEP_COMMANDS_COMMANDS_H
#define SPRITEBENCH_SWEEP_COMMANDS_COMMANDS_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sweep/commands/command_line.h"

namespace sweep {

// A command's options once added to the parser.
struct ParsedCommand {
    CLI::App *app = nullptr;           // its parsed() says whether the command was given
    std::function<void()> check;       // checks and completes its values once parsed
    std::function<std::string()> help; // its --help text
};

struct CommandEntry {
    Command command;
    const char *name; // the subcommand's name; "" for the sweep, the program's own options
    // Adds its options to app (the sweep) or a subcommand of app, bound to
    // line's options for it.
    ParsedCommand (*add)(CLI::App &app, CommandLine &line);
    // Runs it: the exit status; throws Error for what stops it.
    int (*run)(const CommandLine &line, std::ostream &out, std::ostream &err);
};

// The sweep first, then the subcommands in the order --help lists them.
const std::vector<CommandEntry> &commands();

// The entry of a command; Command::help has none (throws std::out_of_range).
const CommandEntry &command_entry(Command command);

// Each defined in its own file, sweep/commands/NAME_command.cpp.
CommandEntry sweep_command();
CommandEntry compare_command();
CommandEntry validate_command();
CommandEntry frames_command();
CommandEntry history_command();
CommandEntry merge_command();
CommandEntry calibrate_command();

} // namespace sweep

#endif
