// Finding an executable in PATH, as the sweep looks for Xvfb, gnuplot,
// valgrind and perf and for the command of a --program.
#include "sweep/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Sets PATH (or unsets it, for nullopt) and the working directory for a
// test's lifetime.
struct SearchedFrom {
    std::optional<std::string> old_path;
    fs::path old_dir = fs::current_path();
    SearchedFrom(const std::optional<std::string> &path, const std::string &dir)
    {
        if (const char *was = std::getenv("PATH"))
            old_path = was;
        if (path)
            setenv("PATH", path->c_str(), 1);
        else
            unsetenv("PATH");
        fs::current_path(dir);
    }
    ~SearchedFrom()
    {
        if (old_path)
            setenv("PATH", old_path->c_str(), 1);
        else
            unsetenv("PATH");
        fs::current_path(old_dir);
    }
};

void write_file(const std::string &path, fs::perms perms)
{
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
}

} // namespace

TEST(FoundOnPath, TheFirstExecutableOfTheNameInPathsDirectories)
{
    TempDir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    fs::create_directories(a);
    fs::create_directories(b);
    write_file(a + "/tool", fs::perms::owner_read | fs::perms::owner_write); // found but not executable
    write_file(b + "/tool", fs::perms::owner_all);
    write_file(a + "/other", fs::perms::owner_all);
    write_file(b + "/other", fs::perms::owner_all);
    write_file(a + "/own", fs::perms::owner_all); // only in the working directory
    struct Case {
        std::optional<std::string> path; // nullopt: PATH unset
        std::string name;
        std::string found; // "" for none
    };
    const Case cases[] = {
        {a + ":" + b, "tool", b + "/tool"},   // a file that cannot be run is passed over
        {a + ":" + b, "other", a + "/other"}, // the first directory that has it
        {b + ":" + a, "other", b + "/other"},
        {a, "tool", ""},
        {a + ":" + b, "missing", ""},
        {b + "/:" + a, "tool", b + "/tool"}, // joined without a doubled slash
        {":" + b, "other", "./other"},       // an empty entry is the working directory (a)
        {b + ":", "own", "./own"},
        {b + "::" + dir.path, "own", "./own"},
        {b + ":" + dir.path, "own", ""},
        {std::string(), "own", "./own"},
        // Without PATH, /usr/bin then /bin.
        {std::nullopt, "sh", fs::exists("/usr/bin/sh") ? "/usr/bin/sh" : "/bin/sh"},
    };
    for (const Case &c : cases) {
        SearchedFrom from(c.path, a);
        EXPECT_EQ(sweep::found_on_path(c.name), c.found)
            << (c.path ? "PATH=" + *c.path : "no PATH") << ", " << c.name;
        EXPECT_EQ(sweep::on_path(c.name), !c.found.empty()) << (c.path ? *c.path : "no PATH") << ", " << c.name;
    }
}
