// The sweep's data flows one way: no stage includes a later one, the two
// subcommands beside the sweep (compare, validate) include neither each
// other nor the driver, the shared helpers at the top (error, files, text)
// include no stage, only the commands read the command line, and only
// compare's command includes compare.
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The stages in the order data passes through them; the helpers come
// before all of them, then the driver (sweep.*, merge.*, until.*), the
// table of subcommands with their options (commands/) and main.cpp. The model
// (the cell and the axes, the measures, the context, the result types and
// the statistics over them) is the floor every stage stands on; the process
// layer and the machine's facts serve the runs; the callgrind runs' pieces
// sit between the runs and their results; the rendering kit (page, text,
// SVG, plot layout) serves the sweep's outputs, compare and history alike.
// The judging of cells (the settings, one cell against another, the
// statistics of a shift, the verdict) comes before the three that ask it:
// compare, the history and --until in the driver. compare and validate
// share a stage: each reads what the stages before it give; history and
// calibrate share the one after it.
int stage_of(const std::string &relative)
{
    static const std::map<std::string, int> stages = {{"model", 1},      {"process", 2},   {"cli", 3},
                                                      {"plan", 4},       {"machine", 5},   {"run", 6},
                                                      {"counted", 7},    {"results", 8},   {"summary", 9},
                                                      {"render", 10},    {"outputs", 11},  {"judging", 12},
                                                      {"compare", 13},   {"validate", 13}, {"history", 14},
                                                      {"calibrate", 14}, {"commands", 16}};
    size_t slash = relative.find('/');
    if (slash == std::string::npos) {
        bool helper = relative.rfind("error.", 0) == 0 || relative.rfind("files.", 0) == 0 ||
                      relative.rfind("text.", 0) == 0;
        return helper ? 0 : relative == "main.cpp" ? 17 : 15;
    }
    auto found = stages.find(relative.substr(0, slash));
    return found == stages.end() ? -1 : found->second;
}

// The folder of a file under sweep/, "" for the helpers and the driver.
std::string folder_of(const std::string &relative)
{
    size_t slash = relative.find('/');
    return slash == std::string::npos ? "" : relative.substr(0, slash);
}

} // namespace

TEST(StageIncludes, NoStageIncludesALaterOne)
{
    const std::string include = "#include \"sweep/";
    int files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(SWEEP_SOURCE_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp")
            continue;
        ++files;
        std::string relative = fs::relative(entry.path(), SWEEP_SOURCE_DIR).string();
        int stage = stage_of(relative);
        ASSERT_GE(stage, 0) << relative << " is in no stage";
        std::istringstream lines(read_file(entry.path().string()));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind(include, 0) == 0) {
                std::string included = line.substr(include.size(),
                                                   line.find('"', include.size()) - include.size());
                EXPECT_LE(stage_of(included), stage) << relative << ": " << line;
                // Within a stage of several folders, each keeps to its own.
                if (stage_of(included) == stage && !folder_of(relative).empty()) {
                    EXPECT_EQ(folder_of(included), folder_of(relative)) << relative << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(files, 20);
}

// The command line is read in commands/ alone: no other file includes
// CLI11, so every stage below takes typed options and never the parser.
TEST(StageIncludes, OnlyTheCommandsReadTheCommandLine)
{
    int readers = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(SWEEP_SOURCE_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp")
            continue;
        std::string relative = fs::relative(entry.path(), SWEEP_SOURCE_DIR).string();
        bool reads = read_file(entry.path().string()).find("#include <CLI/") != std::string::npos;
        readers += reads ? 1 : 0;
        if (reads) {
            EXPECT_EQ(folder_of(relative), "commands") << relative << " includes CLI11";
        }
    }
    EXPECT_GT(readers, 0);
}

// compare is a subcommand, not a library: the history, calibrate and
// --until judge cells through judging/, and only compare's entry in the
// table of subcommands includes compare/.
TEST(StageIncludes, OnlyTheCompareCommandIncludesCompare)
{
    const std::string include = "#include \"sweep/compare/";
    int includers = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(SWEEP_SOURCE_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp")
            continue;
        std::string relative = fs::relative(entry.path(), SWEEP_SOURCE_DIR).string();
        if (folder_of(relative) == "compare" ||
            read_file(entry.path().string()).find(include) == std::string::npos)
            continue;
        ++includers;
        EXPECT_EQ(relative, "commands/compare_command.cpp") << relative << " includes compare/";
    }
    EXPECT_EQ(includers, 1);
}

// compare and validate keep their readers, statistics and pages in their own
// folders: no file named for a comparison or a validation lives elsewhere,
// but for each one's entry in the table of subcommands (its options).
TEST(StageIncludes, CompareAndValidateKeepToTheirFolders)
{
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(SWEEP_SOURCE_DIR)) {
        if (!entry.is_regular_file())
            continue;
        std::string relative = fs::relative(entry.path(), SWEEP_SOURCE_DIR).string();
        std::string name = entry.path().filename().string();
        if (relative == "commands/compare_command.cpp" || relative == "commands/validate_command.cpp")
            continue;
        if (name.find("compar") != std::string::npos) {
            EXPECT_EQ(folder_of(relative), "compare") << relative;
        }
        if (name.find("validat") != std::string::npos) {
            EXPECT_EQ(folder_of(relative), "validate") << relative;
        }
    }
}

// The tests' folders mirror the sources': tests/X/ tests X/, and
// tests/sweep/X/ tests sweep/X/; only tests/support/ has no source folder.
TEST(TestLayout, TestFoldersMirrorTheSources)
{
    const fs::path root = fs::path(SWEEP_SOURCE_DIR) / "..";
    int folders = 0;
    for (const char *tests : {"tests", "tests/sweep"}) {
        const fs::path sources = root / fs::path(tests).lexically_relative("tests");
        for (const fs::directory_entry &entry : fs::directory_iterator(root / tests)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_directory() || name == "support" || (std::string(tests) == "tests" && name == "sweep"))
                continue;
            ++folders;
            EXPECT_TRUE(fs::is_directory(sources / name)) << entry.path() << " has no source folder";
        }
    }
    EXPECT_GT(folders, 5);
}
