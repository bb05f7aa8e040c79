// The documents as installed: what the README and the man pages send a
// reader to is there in the install, the sprite images they name are the
// ones installed, each at the size its name says, and the README introduces
// every subcommand of the sweep and each way it measures.
#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/sweep_help.h"

namespace fs = std::filesystem;

namespace {

ProgramRun run(const std::vector<std::string> &arguments)
{
    ProgramLaunch launch;
    launch.program = arguments.at(0);
    launch.arguments = arguments;
    launch.directory = "/";
    launch.kill_after_seconds = 120;
    return run_program(launch);
}

// This build installed under a prefix of its own, once for all tests.
class InstalledDocs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new TempDir;
        install_ = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix_->path});
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(install_.exited && install_.exit_status == 0) << describe(install_) << "\n" << install_.err;
    }

    static fs::path prefix() { return prefix_->path; }

    // A man page as man reads it, with the escapes that split words taken out.
    static std::string man_text(const std::string &name)
    {
        ProgramRun unpacked = run({"/usr/bin/env", "gzip", "-dc", (prefix() / "share/man/man1" / name).string()});
        EXPECT_EQ(unpacked.exit_status, 0) << unpacked.err;
        std::string text = std::regex_replace(unpacked.out, std::regex(R"(\\-)"), "-");
        return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    }

    static std::string readme() { return read_file((prefix() / "share/doc/spritebench/README.md").string()); }

private:
    static TempDir *prefix_;
    static ProgramRun install_;
};

TempDir *InstalledDocs::prefix_ = nullptr;
ProgramRun InstalledDocs::install_;

std::set<std::string> matches(const std::string &text, const std::string &pattern, size_t group = 0)
{
    std::set<std::string> found;
    std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.insert((*it)[group].str());
    return found;
}

// The width a BMP's header gives.
std::int32_t bmp_width(const std::string &path)
{
    std::string bytes = read_file(path);
    if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0)
        return 0;
    auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return static_cast<std::int32_t>(byte(18) | byte(19) << 8 | byte(20) << 16 | byte(21) << 24);
}

} // namespace

// The README's links to other documents lead to installed files beside it.
TEST_F(InstalledDocs, ReadmeLinksToDocumentsThatAreInstalled)
{
    std::set<std::string> links = matches(readme(), R"(\]\(([^):#]+\.md)\))", 1);
    ASSERT_FALSE(links.empty());
    for (const std::string &link : links)
        EXPECT_TRUE(fs::is_regular_file(prefix() / "share/doc/spritebench" / link)) << link;
}

// Every file under /usr/share that the README or a man page names is one
// the install puts there.
TEST_F(InstalledDocs, NamedSharedFilesAreInstalled)
{
    for (const std::string &document :
         {readme(), man_text("spritebench.1.gz"), man_text("spritebench-sweep.1.gz")}) {
        std::set<std::string> paths = matches(document, R"(/usr/share/[A-Za-z0-9_./-]*[A-Za-z0-9_])");
        for (const std::string &path : paths)
            EXPECT_TRUE(fs::exists(prefix() / path.substr(std::string("/usr/").size()))) << path;
    }
    EXPECT_NE(man_text("spritebench-sweep.1.gz").find("/usr/share/doc/spritebench/sweep/README.md"),
              std::string::npos);
}

// The sweep's page names each installed image by its file name, and no
// other; each icon-N.bmp is N pixels wide, and icon.bmp 32.
TEST_F(InstalledDocs, ManPageNamesTheInstalledImages)
{
    std::set<std::string> installed;
    for (const fs::directory_entry &entry : fs::directory_iterator(prefix() / "share/spritebench")) {
        std::string name = entry.path().filename().string();
        installed.insert(name);
        std::smatch size;
        int expected = std::regex_match(name, size, std::regex(R"(icon-([0-9]+)\.bmp)")) ? std::stoi(size[1]) : 32;
        EXPECT_EQ(bmp_width(entry.path().string()), expected) << name;
    }
    std::set<std::string> named = matches(man_text("spritebench-sweep.1.gz"), R"(icon(-[0-9]+)?\.bmp)");
    EXPECT_EQ(named, installed);
}

// The README is where a new user starts: every subcommand of the sweep's
// --help and each way of measuring besides the frame rate get a word there.
TEST_F(InstalledDocs, ReadmeIntroducesEverySubcommandAndWayOfMeasuring)
{
    std::string text = std::regex_replace(readme(), std::regex(R"(\s+)"), " ");
    for (const std::string &subcommand : help_subcommands(sweep_help({})))
        EXPECT_NE(text.find("spritebench-sweep " + subcommand), std::string::npos) << subcommand;
    for (const char *option : {"--counted", "--frame-times"})
        EXPECT_NE(text.find(std::string("`") + option), std::string::npos) << option;
}
