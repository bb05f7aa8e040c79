// The bash completion of spritebench-sweep: it offers exactly the options and
// subcommands the sweep's --help names, every axis value it offers is one the
// sweep accepts, and lists and flag sets complete item by item.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/commands/command_line.h"
#include "sweep/error.h"
#include "sweep/model/measures.h"
#include "tests/support/sweep_help.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace {

// Runs the completion function in a real bash for a list of typed words and checks its replies
// against the sweep itself: the names parsed from its help text, or its command-line parser called
// from this program. The name tests compare sets joined into one string, so order and duplicates
// do not matter there, while the table of cases compares the replies in their exact order. Every
// call starts a new shell, so no completion state carries over from one to the next.
const char *const completion_hint = "the completion's lists are in packaging/spritebench-sweep.bash";

// What the completion function puts in COMPREPLY for the words typed so far,
// the last one being the word under the cursor; the built sweep is first on
// the PATH, as an installed one would be.
std::vector<std::string> completions(const std::vector<std::string> &words)
{
    TempDir dir;
    ProgramLaunch launch;
    const char *path = std::getenv("PATH");
    launch.environment = {{"PATH", std::filesystem::path(SWEEP_EXECUTABLE).parent_path().string() +
                                       (path ? std::string(":") + path : std::string())}};
    launch.program = "/bin/bash";
    launch.arguments = {"bash",
                        "--norc",
                        "-c",
                        "source \"$1\" || exit 9; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1));"
                        " _spritebench_sweep; printf '%s\\n' \"${COMPREPLY[@]}\"",
                        "bash",
                        COMPLETION_SCRIPT};
    launch.arguments.insert(launch.arguments.end(), words.begin(), words.end());
    launch.directory = dir.path;
    ProgramRun run = run_program(launch);
    EXPECT_TRUE(run.exited && run.exit_status == 0) << describe(run) << "\n" << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> replies;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            replies.push_back(line);
    }
    return replies;
}

std::set<std::string> completion_set(const std::vector<std::string> &words)
{
    std::vector<std::string> replies = completions(words);
    return std::set<std::string>(replies.begin(), replies.end());
}

// The sweep's own reading of a command line: the error it gives, "" when it
// would run.
std::string sweep_refusal(const std::vector<std::string> &arguments)
{
    std::vector<std::string> words = {"spritebench-sweep"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ArgumentVector argv(words);
    try {
        sweep::CommandLine line = sweep::read_command_line(argv.argc(), argv.argv());
        // A line that parses as some other command counts as refused too.
        return line.command == sweep::Command::sweep ? "" : "not read as a sweep";
    } catch (const sweep::Error &error) {
        return error.what();
    }
}

} // namespace

TEST(Completion, OffersExactlyTheSweepsOptions)
{
    // A lone dash under the cursor asks for short and long spellings alike.
    EXPECT_EQ(joined(completion_set({"spritebench-sweep", "-"})), joined(help_options(sweep_help({}))))
        << completion_hint;
}

TEST(Completion, OffersExactlyTheSubcommands)
{
    std::set<std::string> subcommands = help_subcommands(sweep_help({}));
    // Two empty sets would compare equal below, so a help text without subcommands has to stop the
    // test here.
    ASSERT_FALSE(subcommands.empty());
    EXPECT_EQ(joined(completion_set({"spritebench-sweep", ""})), joined(subcommands)) << completion_hint;
}

// Subcommands of subcommands (history add, ...) too.
TEST(Completion, OffersExactlyEachSubcommandsOptions)
{
    for (const std::string &subcommand : help_subcommands(sweep_help({}))) {
        std::string help = sweep_help({subcommand});
        EXPECT_EQ(joined(completion_set({"spritebench-sweep", subcommand, "-"})), joined(help_options(help)))
            << subcommand << ": " << completion_hint;
        std::set<std::string> nested = help_subcommands(help);
        // What an empty word offers after a subcommand without subcommands of its own is left open
        // here.
        if (nested.empty())
            continue;
        EXPECT_EQ(joined(completion_set({"spritebench-sweep", subcommand, ""})), joined(nested))
            << subcommand << ": " << completion_hint;
        for (const std::string &action : nested) {
            EXPECT_EQ(joined(completion_set({"spritebench-sweep", subcommand, action, "-"})),
                      joined(help_options(sweep_help({subcommand, action}))))
                << subcommand << " " << action << ": " << completion_hint;
        }
    }
}

// Every value offered for an axis, alone and as the next item of a list, is
// one the sweep takes.
TEST(Completion, AxisValuesAreAcceptedByTheSweep)
{
    // The second entry is the text already typed. A reply repeats it in front of the new item, as
    // "dummy," becomes "dummy,x11", so each reply can go to the sweep as a whole value. "hw+"
    // continues a flag set, "none," starts the next item of the list.
    const char *axes[][2] = {
        {"--depths", "8,"},
        {"--counts", "100,"},
        {"--flags", "hw+"},
        {"--flags", "none,"},
        {"--sizes", "640x480,"},
        {"--drivers", "dummy,"},
        {"-d", ""},
        {"-f", ""},
        {"-s", ""},
    };
    for (const auto &axis : axes) {
        std::vector<std::string> values = completions({"spritebench-sweep", axis[0], axis[1]});
        // With no replies the loop below would check nothing and the axis would pass.
        EXPECT_FALSE(values.empty()) << axis[0] << " " << axis[1];
        for (const std::string &value : values)
            EXPECT_EQ(sweep_refusal({axis[0], value}), "") << axis[0] << " " << value;
    }
}

// compare --measure offers every row of the table of measures, and only
// those: a measure added to the table is offered, one renamed not left behind.
TEST(Completion, OffersExactlyTheMeasures)
{
    std::vector<std::string> offered = completions({"spritebench-sweep", "compare", "--measure", ""});
    std::set<std::string> table;
    for (const sweep::Measure &measure : sweep::measures())
        table.insert(measure.name);
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), table) << completion_hint;
}

// compare --measure's help lists the table's measures, each kind in its
// place: none missing, none that the table lacks.
TEST(MeasureHelp, ListsTheTablesMeasures)
{
    std::string help = sweep_help({"compare"});
    std::string text = help.substr(help.find("--measure"));
    text = text.substr(0, text.find("\n  -", 1));
    for (const sweep::Measure &measure : sweep::measures()) {
        std::regex named("[(: ,]" + std::string(measure.name) + "[,)]");
        EXPECT_TRUE(std::regex_search(text, named)) << measure.name << " in:\n" << text;
    }
    std::regex listed("[a-z0-9]+_[a-z0-9_]+");
    for (auto word = std::sregex_iterator(text.begin(), text.end(), listed); word != std::sregex_iterator();
         ++word)
        EXPECT_NE(sweep::find_measure(word->str()), nullptr) << word->str() << " is not in the table";
}

struct CompletionCase {
    // Also the suffix of the test's name, so it has to be unique and keep to letters, digits and
    // underscores.
    const char *name;
    std::vector<std::string> words;
    std::vector<std::string> expected;
};

// googletest calls this to print the parameter, instead of dumping the bytes of the struct.
void PrintTo(const CompletionCase &c, std::ostream *out)
{
    *out << c.name;
}

class CompletionOf : public testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionOf, GivesTheseReplies)
{
    EXPECT_EQ(completions(GetParam().words), GetParam().expected);
}

// Bash breaks words at "=", so --drivers=xv reaches the function as three words. In
// "none,hw+flip+" only the item after the comma decides: hw and flip are already in it and none
// does not combine with flags, which leaves fast and fullscreen.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionOf,
    testing::Values(CompletionCase{"option_prefix", {"spritebench-sweep", "--dr"}, {"--drivers"}},
                    CompletionCase{"last_item_of_a_list",
                                   {"spritebench-sweep", "--drivers", "dummy,x"},
                                   {"dummy,x11", "dummy,xvfb"}},
                    CompletionCase{"value_after_equals", {"spritebench-sweep", "--drivers", "=", "xv"}, {"xvfb"}},
                    CompletionCase{"flag_set_lacks_none_and_its_own_flags",
                                   {"spritebench-sweep", "-f", "none,hw+flip+"},
                                   {"none,hw+flip+fast", "none,hw+flip+fullscreen"}},
                    CompletionCase{"free_number_offers_nothing", {"spritebench-sweep", "--runs", ""}, {}},
                    CompletionCase{"compare_options_after_its_files",
                                   {"spritebench-sweep", "compare", "a.json", "--f"},
                                   {"--fail-if-slower", "--fail-if-inconclusive"}}),
    [](const testing::TestParamInfo<CompletionCase> &test) { return std::string(test.param.name); });

// Debian's sdl12-compat, where it is installed, is offered for -r by the
// NAME=DIR the sweep itself would use for it.
TEST(Completion, OffersInstalledSdl12CompatForRuntimes)
{
    // The macro is a string literal joined to its neighbours; x86_64-linux-gnu, for example, gives
    // /usr/lib/x86_64-linux-gnu/sdl12-compat.
    std::string dir = "/usr/lib/" SPRITEBENCH_LIBRARY_ARCHITECTURE "/sdl12-compat";
    if (!file_exists(dir + "/libSDL-1.2.so.0"))
        GTEST_SKIP() << "no sdl12-compat in " << dir;
    EXPECT_EQ(joined(completion_set({"spritebench-sweep", "-r", "sdl12"})),
              joined(std::set<std::string>{"sdl12-compat=" + dir}));
    // Past the skip above, so this too is checked only where sdl12-compat is installed.
    EXPECT_EQ(joined(completion_set({"spritebench-sweep", "validate", "--runtimes", "sy"})),
              joined(std::set<std::string>{"system"}));
}
