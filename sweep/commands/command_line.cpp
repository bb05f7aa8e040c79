// Reading the command line: every entry of the table of subcommands adds
// its options, CLI11 parses them, and the command given checks its values,
// so that a bad one stops the program before anything runs.
#include "sweep/commands/command_line.h"

#include <vector>

#include <CLI/CLI.hpp>

#include "sweep/commands/commands.h"
#include "sweep/error.h"
#include "sweep/model/measures.h"

namespace sweep {

namespace {

std::string one_line(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

CommandLine read_command_line(int argc, char **argv)
{
    CommandLine line;
    for (int i = 0; i < argc; ++i)
        line.sweep.command_line.push_back(argv[i]);
    line.validate.sweep.command_line = line.sweep.command_line;

    CLI::App app("Runs spritebench over a matrix of configurations and SDL runtimes, several times each, "
                 "and reports the spread.",
                 "spritebench-sweep");
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("spritebench-sweep ") + SPRITEBENCH_VERSION,
                         "Print the version and exit");
    // For the completion: the table's measures, one a line (not in --help).
    bool list_measures = false;
    app.add_flag("--list-measures", list_measures)->group("");
    // The sweep's entry adds its options to app itself and is the command
    // given when no subcommand is.
    std::vector<std::pair<Command, ParsedCommand>> parsed;
    for (const CommandEntry &entry : commands())
        parsed.push_back({entry.command, entry.add(app, line)});
    auto given = [&]() -> const std::pair<Command, ParsedCommand> & {
        const std::pair<Command, ParsedCommand> *top = nullptr;
        for (const auto &command : parsed) {
            if (command.second.app == &app)
                top = &command;
            else if (command.second.app->parsed())
                return command;
        }
        return *top;
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        line.help = given().second.help();
        return line;
    } catch (const CLI::CallForVersion &version) {
        line.help = std::string(version.what()) + "\n";
        return line;
    } catch (const CLI::ParseError &error) {
        throw Error(one_line(error.what()) + " (see --help)");
    }
    if (list_measures) {
        for (const Measure &measure : measures())
            line.help += std::string(measure.name) + "\n";
        return line;
    }
    line.command = given().first;
    given().second.check();
    return line;
}

} // namespace sweep
