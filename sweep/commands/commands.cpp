// The table of subcommands.
#include "sweep/commands/commands.h"

#include <stdexcept>

namespace sweep {

const std::vector<CommandEntry> &commands()
{
    // Built on the first call and kept for the rest of the program, so references to its entries
    // stay valid.
    static const std::vector<CommandEntry> table = {sweep_command(),    compare_command(), validate_command(),
                                                    frames_command(),   history_command(), merge_command(),
                                                    calibrate_command()};
    return table;
}

const CommandEntry &command_entry(Command command)
{
    // Matches by command, not by position, so reordering the table is harmless here.
    for (const CommandEntry &entry : commands())
        if (entry.command == command)
            return entry;
    throw std::out_of_range("no such command");
}

} // namespace sweep
