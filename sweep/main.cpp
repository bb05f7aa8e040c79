// The spritebench-sweep executable: the command its command line gives, run
// from the table of subcommands on the standard streams.
// Every stage reports what stops it as a sweep::Error, caught here once and
// printed with bytes that are not UTF-8 and control characters as \xHH.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "sweep/commands/command_line.h"
#include "sweep/commands/commands.h"
#include "sweep/error.h"
#include "sweep/text.h"

namespace {

int run(const sweep::CommandLine &line)
{
    if (line.command == sweep::Command::help) {
        std::cout << line.help;
        return 0;
    }
    return sweep::command_entry(line.command).run(line, std::cout, std::cerr);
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
