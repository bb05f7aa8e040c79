// The man pages: spritebench-sweep(1) lists exactly the options of the
// sweep's --help, per subcommand, and both pages render without warnings.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/sweep_help.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace {

const char *const man_hint = "an option is a .TP entry under OPTIONS of packaging/spritebench-sweep.1.in "
                             "(a subcommand's under its .SS)";

std::string man_page(const std::string &name)
{
    return std::string(MAN_DIR) + "/" + name;
}

/*
 * The options a page describes: those on the tag line of each .TP entry in
 * OPTIONS, up to the first .SS (the sweep's own), or within the .SS of the
 * subcommand given.
 */
std::set<std::string> man_options(const std::string &path, const std::string &subsection)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    static const std::regex spelling(R"((^|\s)(--?[A-Za-z0-9][a-z0-9-]*))");
    std::set<std::string> options;
    bool in_options = false, wanted = false, tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) {
            in_options = line == ".SH OPTIONS";
            wanted = in_options && subsection.empty();
            continue;
        }
        if (in_options && line.rfind(".SS", 0) == 0) {
            wanted = line == ".SS " + subsection;
            continue;
        }
        if (line == ".TP") {
            tag_next = true;
            continue;
        }
        if (tag_next && wanted) {
            std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            for (std::sregex_iterator it(plain.begin(), plain.end(), spelling), end; it != end; ++it)
                options.insert((*it)[2].str());
        }
        tag_next = false;
    }
    return options;
}

} // namespace

TEST(ManPage, SweepPageListsTheSweepsOptions)
{
    EXPECT_EQ(joined(man_options(man_page("spritebench-sweep.1"), "")), joined(help_options(sweep_help({}))))
        << man_hint;
}

// Subcommands of subcommands under ".SS history add" and the like.
TEST(ManPage, SweepPageListsEachSubcommandsOptions)
{
    std::string page = man_page("spritebench-sweep.1");
    for (const std::string &subcommand : help_subcommands(sweep_help({}))) {
        std::string help = sweep_help({subcommand});
        EXPECT_EQ(joined(man_options(page, subcommand)), joined(help_options(help)))
            << subcommand << ": " << man_hint;
        for (const std::string &action : help_subcommands(help))
            EXPECT_EQ(joined(man_options(page, subcommand + " " + action)),
                      joined(help_options(sweep_help({subcommand, action}))))
                << subcommand << " " << action << ": " << man_hint;
    }
}

TEST(ManPage, RendersWithoutWarnings)
{
    if (access("/usr/bin/man", X_OK) != 0)
        GTEST_SKIP() << "man is not installed";
    for (const char *name : {"spritebench.1", "spritebench-sweep.1"}) {
        TempDir dir;
        ProgramLaunch launch;
        launch.program = "/usr/bin/man";
        launch.arguments = {"man", "--warnings", "-l", man_page(name)};
        launch.environment = {{"MANWIDTH", "80"}};
        launch.unset_environment = {"MANPAGER", "PAGER", "MAN_KEEP_FORMATTING"};
        launch.directory = dir.path;
        ProgramRun run = run_program(launch);
        EXPECT_TRUE(run.exited && run.exit_status == 0) << name << ": " << describe(run);
        EXPECT_EQ(run.err, "") << name;
        EXPECT_NE(run.out.find("NAME"), std::string::npos) << name;
    }
}

// A .TP takes the next line as its tag: a paragraph request there instead
// renders as a stray indented paragraph with no tag.
TEST(ManPage, EveryTaggedParagraphHasItsTag)
{
    static const std::regex untagged(R"(^\.(TP|IP|PP|LP|P|SH|SS|RS|RE)( |$))");
    for (const char *name : {"spritebench.1", "spritebench-sweep.1"}) {
        std::ifstream in(man_page(name));
        ASSERT_TRUE(in) << name;
        bool tag_next = false;
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (tag_next) {
                EXPECT_FALSE(std::regex_search(line, untagged)) << name << ":" << number << ": " << line;
            }
            tag_next = line == ".TP";
        }
        EXPECT_FALSE(tag_next) << name << " ends in a .TP";
    }
}

// Where the installed sweep looks for the frame probe is where the install
// rules put it (CMAKE_INSTALL_LIBDIR), and the man page and the sweep's
// README say so: the package's lib/spritebench, lib/<arch> only for a /usr
// prefix.
TEST(ProbeDirectory, ManPageAndReadmeNameTheInstalledOne)
{
    std::string installed = std::string("../") + INSTALL_LIBDIR + "/spritebench/";
    std::string page = std::regex_replace(read_file(man_page("spritebench-sweep.1")), std::regex(R"(\\-)"), "-");
    EXPECT_NE(page.find(installed + "libspritebench-probe.so"), std::string::npos) << installed;

    std::string readme = read_file(SWEEP_README);
    std::smatch row;
    ASSERT_TRUE(std::regex_search(readme, row, std::regex("\\| `--probe` \\|[^\\n]*")));
    EXPECT_NE(row.str().find("(installed: `../lib/spritebench/`)"), std::string::npos) << row.str();
    EXPECT_NE(readme.find("`-DCMAKE_INSTALL_PREFIX=/usr` installs it, and looks for it,\nunder "
                          "`lib/<arch>/spritebench/`"),
              std::string::npos);
}
