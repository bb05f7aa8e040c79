// The spritebench-sweep executable: the sweep, or the compare, validate,
// frames, history, merge or calibrate subcommand.
// Every stage reports what stops it as a sweep::Error, caught here once and
// printed with bytes that are not UTF-8 and control characters as \xHH.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "sweep/calibrate/calibrate.h"
#include "sweep/cli/command_line.h"
#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "sweep/merge.h"
#include "sweep/outputs/frame_csv.h"
#include "sweep/history/history.h"
#include "sweep/sweep.h"
#include "sweep/text.h"
#include "sweep/validate/validate.h"

namespace {

int run(const sweep::CommandLine &line)
{
    switch (line.command) {
    case sweep::Command::sweep:
        return sweep::run_sweep(line.sweep);
    case sweep::Command::validate:
        return sweep::run_validation(line.validate);
    case sweep::Command::compare:
        return sweep::run_compare(line.compare, std::cout, std::cerr);
    case sweep::Command::frames:
        return sweep::run_frames(line.frames, std::cout);
    case sweep::Command::merge:
        return sweep::run_merge(line.merge);
    case sweep::Command::history:
        return sweep::run_history(line.history, std::cout);
    case sweep::Command::calibrate:
        return sweep::run_calibration(line.calibrate, sweep::run_sweep, std::cout);
    case sweep::Command::help:
        break;
    }
    std::cout << line.help;
    return 0;
}

// The table and the closing lines are output too: a standard output that
// could not take them (a full disk behind a redirection) is a failure.
void check_standard_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        // An earlier write may have failed and taken its errno with it.
        throw sweep::Error(std::string("cannot write the standard output: ") +
                           (errno ? std::strerror(errno) : "a write failed"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    try {
        int status = run(sweep::read_command_line(argc, argv));
        check_standard_output();
        return status;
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
}
