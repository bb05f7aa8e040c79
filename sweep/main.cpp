// The spritebench-sweep executable: the sweep, or the compare subcommand.
// Every stage reports what stops it as a sweep::Error, caught here once and
// printed with bytes that are not UTF-8 and control characters as \xHH.
#include <cstdio>
#include <iostream>

#include "sweep/cli/command_line.h"
#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "sweep/sweep.h"
#include "sweep/text.h"

int main(int argc, char **argv)
{
    try {
        sweep::CommandLine line = sweep::read_command_line(argc, argv);
        switch (line.command) {
        case sweep::Command::sweep:
            return sweep::run_sweep(line.sweep);
        case sweep::Command::validate:
            return sweep::run_validation(line.validate);
        case sweep::Command::compare:
            return sweep::run_compare(line.compare, std::cout, std::cerr);
        case sweep::Command::help:
            std::cout << line.help;
            return 0;
        }
    } catch (const sweep::Error &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "spritebench-sweep: %s\n", sweep::escape_unprintable(error.what()).c_str());
        return error.status();
    } catch (const std::exception &error) {
        // Nothing should get here; if it does, one line and status 2
        // rather than an abort.
        std::fflush(stdout);
        std::fprintf(stderr, "spritebench-sweep: %s\n", sweep::escape_unprintable(error.what()).c_str());
        return sweep::bad_input_status;
    }
    return 0;
}
