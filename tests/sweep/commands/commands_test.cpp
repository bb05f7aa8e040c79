// The table of subcommands: every command has one entry, each entry is the
// subcommand of its name, and a command line gives the entry of the
// command it names.
#include "sweep/commands/commands.h"

#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

using namespace sweep;

namespace {

// Checks that the command table and the command-line reader agree. Tests either walk commands()
// directly, adding each entry to an application of its own, or go through parsed(), which puts a
// program name before the arguments and hands the whole to read_command_line. The pointers in argv
// lead into the argument strings, so they are taken after the insertion, which may move those
// strings, and they stay valid until the reader returns.
CommandLine parsed(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "spritebench-sweep");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    return read_command_line(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(CommandTable, EveryCommandHasOneEntryTheSweepFirst)
{
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands().front().command, Command::sweep);
    EXPECT_STREQ(commands().front().name, "");
    // Written out by hand, so a new Command value must be added here before its entry is counted.
    for (Command command : {Command::sweep, Command::compare, Command::validate, Command::frames, Command::history,
                            Command::merge, Command::calibrate}) {
        int entries = 0;
        for (const CommandEntry &entry : commands())
            entries += entry.command == command ? 1 : 0;
        EXPECT_EQ(entries, 1) << static_cast<int>(command);
        EXPECT_EQ(command_entry(command).command, command);
    }
    // Command::help is a result of parsing with no entry behind it, so the lookup throws and does
    // not hand back some other entry.
    EXPECT_THROW(command_entry(Command::help), std::out_of_range);
}

// What an entry adds is the subcommand of its name (the sweep's: the
// program's own options), with its check and its help.
TEST(CommandTable, EachEntryAddsTheSubcommandOfItsName)
{
    for (const CommandEntry &entry : commands()) {
        // A fresh application per entry keeps one entry's options and subcommands from meeting
        // another's.
        CLI::App app("", "spritebench-sweep");
        CommandLine line;
        ParsedCommand added = entry.add(app, line);
        ASSERT_NE(added.app, nullptr) << entry.name;
        if (std::string(entry.name).empty()) {
            EXPECT_EQ(added.app, &app);
        } else {
            EXPECT_EQ(added.app->get_name(), entry.name);
            EXPECT_EQ(added.app->get_parent(), &app) << entry.name;
        }
        EXPECT_TRUE(added.check) << entry.name;
        EXPECT_TRUE(added.help) << entry.name;
    }
}

// Each entry's --help is its own subcommand's.
TEST(CommandTable, EachEntryGivesTheHelpOfItsSubcommand)
{
    for (const CommandEntry &entry : commands()) {
        std::string name = entry.name;
        // A --help on the line is no error: parsing returns normally, with the text in line.help.
        CommandLine line = parsed(name.empty() ? std::vector<std::string>{"--help"}
                                               : std::vector<std::string>{name, "--help"});
        EXPECT_EQ(line.command, Command::help) << name;
        // The closing space makes the name match as a whole word.
        std::string usage = "Usage: " + (name.empty() ? std::string("spritebench-sweep") : name) + " ";
        EXPECT_NE(line.help.find(usage), std::string::npos) << name << ":\n" << line.help;
    }
}

TEST(CommandTable, ACommandLineGivesTheEntryOfTheCommandItNames)
{
    struct Case {
        std::vector<std::string> arguments;
        Command command;
    };
    const Case cases[] = {
        {{}, Command::sweep},
        {{"-d", "8", "--runs", "2"}, Command::sweep},
        {{"compare", "a.json", "b.json"}, Command::compare},
        {{"validate", "--frames", "3"}, Command::validate},
        {{"frames", "run-0001.sbf"}, Command::frames},
        {{"history", "show"}, Command::history},
        {{"merge", "a", "b", "-o", "joined"}, Command::merge},
        {{"calibrate", "-o", "calibration"}, Command::calibrate},
    };
    for (const Case &c : cases) {
        CommandLine line = parsed(c.arguments);
        EXPECT_EQ(line.command, c.command) << (c.arguments.empty() ? "(none)" : c.arguments.front());
    }
    // The check of the command given runs, and only its own.
    EXPECT_EQ(parsed({"history", "show"}).history.action, HistoryAction::show);
    // One argument, 3,5, is split at the comma into two frame numbers.
    EXPECT_EQ(parsed({"validate", "--frames", "3,5"}).validate.frames, (std::vector<std::uint64_t>{3, 5}));
    EXPECT_TRUE(parsed({"compare", "a.json", "b.json", "--noise", "2"}).compare.noise_given);
    EXPECT_EQ(parsed({"calibrate", "-o", "c", "--model", "per_call_depth"}).calibrate.model, "per_call_depth");
    // Differs from the line above in the model name alone, so that name is what is refused.
    EXPECT_ANY_THROW(parsed({"calibrate", "-o", "c", "--model", "per_frame"}));
}
