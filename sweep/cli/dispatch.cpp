// Dispatch from the command line to the sweep or to compare.
#include "sweep/cli/dispatch.h"

#include <iostream>

#include "sweep/compare/compare.h"
#include "sweep/cli/command_line.h"
#include "sweep/sweep.h"

int sweep_tool_main(int argc, char **argv)
{
    CommandLine line = read_command_line(argc, argv, std::cout, std::cerr);
    switch (line.command) {
    case Command::sweep:
        return run_sweep(line.sweep);
    case Command::compare:
        return run_compare(line.compare, std::cout, std::cerr);
    case Command::done:
        break;
    }
    return line.status;
}
