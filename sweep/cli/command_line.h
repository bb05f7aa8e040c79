// The command line of spritebench-sweep and of its compare subcommand, read
// with CLI11 and checked before anything runs.
#ifndef SPRITEBENCH_SWEEP_OPTIONS_H
#define SPRITEBENCH_SWEEP_OPTIONS_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "sweep/plan/matrix.h"

struct SweepOptions {
    MatrixAxes axes;       // runtimes still as given: "system", "DIR", "NAME=DIR"
    double run_seconds = 2.0;
    int warmups = 1;
    int runs = 9;
    double timeout_seconds = 5.0;
    std::uint64_t seed = 0;
    bool sequential = false;
    std::string output_dir; // "" for sweep-DATE-TIME in the working directory
    std::string benchmark;  // "" for the spritebench beside this executable
    std::string image;      // "" for icon.bmp beside the benchmark
    std::vector<std::string> command_line;
};

struct CompareOptions {
    std::vector<std::string> files;
    bool gate = false;
    double fail_if_slower_percent = 0.0;
    double significance = 0.05;
};

enum class Command { sweep, compare, done };

struct CommandLine {
    Command command = Command::done;
    int status = 0; // exit status when the command is done
    SweepOptions sweep;
    CompareOptions compare;
};

// Help goes to out and ends with status 0; a bad option or value writes
// one line to err and ends with status 2.
CommandLine read_command_line(int argc, char **argv, std::ostream &out, std::ostream &err);

#endif
