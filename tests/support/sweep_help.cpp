// Reads the options and subcommands out of spritebench-sweep --help.
#include "tests/support/sweep_help.h"

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

// Runs the built sweep with --help and picks names out of the text it prints. The text from
// sweep_help goes to help_options or help_subcommands; both cut out their section by its heading
// and then match the lines indented by exactly two spaces. The results are sets, so they come out
// sorted and without duplicates, and joined turns one into a message.
std::string sweep_help(const std::vector<std::string> &words)
{
    TempDir dir;
    ProgramLaunch launch;
    launch.program = SWEEP_EXECUTABLE;
    launch.arguments = {SWEEP_EXECUTABLE};
    launch.arguments.insert(launch.arguments.end(), words.begin(), words.end());
    launch.arguments.push_back("--help");
    launch.directory = dir.path;
    ProgramRun run = run_program(launch);
    // Does not stop the test: a failed run is reported here and its output is still returned.
    EXPECT_TRUE(run.exited && run.exit_status == 0) << describe(run) << "\n" << run.err;
    return run.out;
}

namespace {

// The lines of one "Name:" section of CLI11's help, up to the next one.
std::vector<std::string> section(const std::string &help, const std::string &name)
{
    std::vector<std::string> lines;
    std::istringstream in(help);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // An unindented line is a heading and opens or closes the section; a blank line does
        // neither and is kept.
        if (!line.empty() && line[0] != ' ') {
            inside = line == name + ":";
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

std::set<std::string> help_options(const std::string &help)
{
    // "  -d,--depths BPP,...=[8,16,32] ..." names -d and --depths; the
    // description lines below it are indented further.
    static const std::regex option_line(
        R"(^  (-[A-Za-z0-9]|--[a-z][a-z0-9-]*)((,(-[A-Za-z0-9]|--[a-z][a-z0-9-]*))*))");
    static const std::regex spelling(R"(--?[A-Za-z0-9][a-z0-9-]*)");
    std::set<std::string> options;
    for (const std::string &line : section(help, "Options")) {
        std::smatch match;
        if (!std::regex_search(line, match, option_line))
            continue;
        // Only the matched start of the line, such as "  -d,--depths", is searched for spellings,
        // so a hyphen in the value or description is not taken for an option.
        std::string names = match.str(0);
        for (std::sregex_iterator it(names.begin(), names.end(), spelling), end; it != end; ++it)
            options.insert(it->str());
    }
    return options;
}

std::set<std::string> help_subcommands(const std::string &help)
{
    static const std::regex subcommand_line(R"(^  ([a-z][a-z0-9-]*)\s)");
    std::set<std::string> names;
    for (const std::string &line : section(help, "Subcommands")) {
        std::smatch match;
        if (std::regex_search(line, match, subcommand_line))
            names.insert(match.str(1));
    }
    return names;
}

std::string joined(const std::set<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}
