// The output directory: an earlier sweep's files are not mixed with a new
// sweep's, and every output is written whole or the sweep ends with status 2
// naming the file and the reason.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "sweep/outputs/outputs.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// One run of one cell of the fake benchmark into DIR/out.
std::vector<std::string> sweep_arguments(const TempDir &dir, const std::string &counts = "10",
                                         std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments = {SWEEP_EXECUTABLE,
                                          "--benchmark",
                                          fake_with_image(dir),
                                          "-o",
                                          dir.file("out"),
                                          "-d",
                                          "8",
                                          "-n",
                                          counts,
                                          "-r",
                                          "system",
                                          "-t",
                                          shortest_run,
                                          "--runs",
                                          "1",
                                          "--warmups",
                                          "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

std::string last_line(const std::string &text)
{
    std::vector<std::string> lines = lines_of(text);
    return lines.empty() ? "" : lines.back();
}

// Temporary files of the writer or of gnuplot left in the directory.
std::vector<std::string> hidden_files(const std::string &dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.')
            names.push_back(name);
    }
    return names;
}

} // namespace

TEST(OutputDirectory, ANonEmptyOneIsRefusedBeforeAnyRun)
{
    TempDir dir;
    fs::create_directory(dir.file("out"));
    write_file(dir.file("out/notes.txt"), "mine");
    ProgramRun run = run_process(sweep_arguments(dir), {{"FAKE_LOG", dir.file("log")}}, dir.path);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "spritebench-sweep: output directory \"" + dir.file("out") +
                           "\" is not empty; give --force to replace an earlier sweep's files there\n");
    EXPECT_EQ(read_file(dir.file("log")), "") << "the benchmark ran";
    EXPECT_EQ(read_file(dir.file("out/notes.txt")), "mine");
}

// --force clears an earlier sweep's files, the temporary ones of a killed
// sweep included, and leaves everything else.
TEST(OutputDirectory, ForceRemovesOnlyTheSweepsOwnFiles)
{
    TempDir dir;
    fs::create_directory(dir.file("out"));
    for (const char *earlier : {"plot.svg", "plot.png", "plot.dat", "runs.csv", ".summary.json.Ab12Cd"})
        write_file(dir.file(std::string("out/") + earlier), "earlier");
    write_file(dir.file("out/notes.txt"), "mine");
    write_file(dir.file("out/plot.svg.bak"), "mine too");

    // No sprites, so nothing to plot: an old plot left would show.
    std::vector<std::string> arguments = sweep_arguments(dir, "0", {"--force"});
    ProgramRun run = run_process(arguments, {}, dir.path);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (const char *earlier : {"plot.svg", "plot.png", "plot.dat", ".summary.json.Ab12Cd"})
        EXPECT_FALSE(fs::exists(dir.file(std::string("out/") + earlier))) << earlier;
    EXPECT_EQ(read_csv(dir.file("out/runs.csv")).size(), 1u);
    EXPECT_EQ(read_file(dir.file("out/notes.txt")), "mine");
    EXPECT_EQ(read_file(dir.file("out/plot.svg.bak")), "mine too");
}

struct FullCase {
    const char *name;
    long file_size_limit; // bytes
    const char *file;     // the first that cannot be written whole
    const char *reason;
};

void PrintTo(const FullCase &c, std::ostream *out)
{
    *out << c.name;
}

class FullFileSystem : public ::testing::TestWithParam<FullCase> {};

/*
 * A file-size limit stands in for a full file system: with SIGXFSZ
 * ignored, a write beyond it fails with EFBIG as one on a full disk fails
 * with ENOSPC, and it needs no privileges. A run's CSV is about 350 bytes,
 * the summary 6 KB with its resource usage, the page 12.3 KB, the plot 12.6 KB
 * and more.
 */
TEST_P(FullFileSystem, StatusTwoNamingTheFileAndNoneNamedAsWritten)
{
    const FullCase &c = GetParam();
    TempDir dir;
    std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=$0 -- \"$@\"",
                                     std::to_string(c.file_size_limit)};
    std::vector<std::string> sweep = sweep_arguments(dir);
    argv.insert(argv.end(), sweep.begin(), sweep.end());
    ProgramRun run = run_process(argv, {}, dir.path);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(last_line(run.err),
              "spritebench-sweep: cannot write " + dir.file("out/") + c.file + ": " + c.reason);
    EXPECT_EQ(run.out.find("Output:"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir.file("out/") + c.file));
    EXPECT_EQ(hidden_files(dir.file("out")), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Table, FullFileSystem,
                         ::testing::Values(FullCase{"runs_csv", 100, "runs.csv", "File too large"},
                                           FullCase{"summary_json", 1024, "summary.json", "File too large"},
                                           // gnuplot exits 0 all the same
                                           FullCase{"plot_svg", 12544, "plot.svg", "gnuplot left it incomplete"}),
                         [](const ::testing::TestParamInfo<FullCase> &test) {
                             return std::string(test.param.name);
                         });

struct GnuplotCase {
    const char *name;
    const char *draws; // shell commands with $svg and $png, the names gnuplot is told to draw into
    const char *error; // after "spritebench-sweep: ", "" for success
};

void PrintTo(const GnuplotCase &c, std::ostream *out)
{
    *out << c.name;
}

class GnuplotOutcome : public ::testing::TestWithParam<GnuplotCase> {};

// gnuplot's status and what it leaves are both checked before the plot is
// taken; a fake gnuplot first on PATH plays each way it can go wrong.
TEST_P(GnuplotOutcome, ThePlotIsTakenOnlyWhenWhole)
{
    const GnuplotCase &c = GetParam();
    TempDir dir;
    fs::create_directory(dir.file("bin"));
    write_script(dir.file("bin/gnuplot"),
                 std::string(R"sh(svg=$(printf '%s' "$2" | sed 's/.*svg_file="\([^"]*\)".*/\1/')
png=$(printf '%s' "$2" | sed 's/.*png_file="\([^"]*\)".*/\1/')
whole_svg() { printf '<svg>\n</svg>\n' > "$svg"; }
whole_png() { printf '\211PNG\r\n\032\n\0\0\0\0IEND\256\102\140\202' > "$png"; }
)sh") + c.draws + "\n");
    std::string path = dir.file("bin") + ":" + std::getenv("PATH");
    ProgramRun run = run_process(sweep_arguments(dir), {{"PATH", path}}, dir.path);
    std::string out = dir.file("out/");
    if (*c.error == '\0') {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.out.find("plot.svg, plot.png"), std::string::npos) << run.out;
        EXPECT_EQ(read_file(out + "plot.svg"), "<svg>\n</svg>\n");
    } else {
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_EQ(last_line(run.err), "spritebench-sweep: cannot write " + out + c.error);
        EXPECT_EQ(run.out.find("Output:"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out + "plot.svg"));
        EXPECT_FALSE(fs::exists(out + "plot.png"));
    }
    EXPECT_EQ(hidden_files(out), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GnuplotOutcome,
    ::testing::Values(GnuplotCase{"whole", "whole_svg; whole_png", ""},
                      GnuplotCase{"failed", "whole_svg; echo 'plot.gp, line 3: no' >&2; exit 1",
                                  "plot.svg: gnuplot failed (see plot.log)"},
                      GnuplotCase{"drew_nothing", "exit 0", "plot.svg: gnuplot left nothing"},
                      GnuplotCase{"svg_cut_short", "printf '<svg>\\n' > \"$svg\"; whole_png",
                                  "plot.svg: gnuplot left it incomplete"},
                      GnuplotCase{"png_cut_short", "whole_svg; printf '\\211PNG\\r\\n' > \"$png\"",
                                  "plot.png: gnuplot left it incomplete"}),
    [](const ::testing::TestParamInfo<GnuplotCase> &test) { return std::string(test.param.name); });

// The table and the closing lines go to the standard output: one that
// cannot take them is a failed output too, for the sweep and for compare.
TEST(StandardOutput, AFullOneIsStatusTwo)
{
    TempDir dir;
    std::vector<std::string> to_full = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"};
    std::vector<std::string> sweep = to_full;
    for (const std::string &argument : sweep_arguments(dir))
        sweep.push_back(argument);
    ProgramRun swept = run_process(sweep, {}, dir.path);
    EXPECT_EQ(swept.exit_status, 2) << swept.err;
    EXPECT_EQ(last_line(swept.err),
              "spritebench-sweep: cannot write the standard output: No space left on device");

    std::vector<std::string> compare = to_full;
    compare.insert(compare.end(),
                   {SWEEP_EXECUTABLE, "compare", dir.file("out/summary.json"), dir.file("out/summary.json")});
    ProgramRun compared = run_process(compare, {}, dir.path);
    EXPECT_EQ(compared.exit_status, 2) << compared.err;
    EXPECT_EQ(last_line(compared.err).rfind("spritebench-sweep: cannot write the standard output: ", 0), 0u)
        << compared.err;
}

// The list of outputs decides what --force may remove: every file an entry
// names, and the temporaries of a killed write, but nothing beside them.
TEST(OutputList, OwnsItsFilesAndTheirTemporariesOnly)
{
    for (const sweep::OutputEntry &output : sweep::sweep_outputs()) {
        for (const std::string &file : output.files) {
            EXPECT_TRUE(sweep::is_sweep_output(file)) << file;
            EXPECT_TRUE(sweep::is_sweep_output("." + file + ".Ab12Cd")) << file;
            EXPECT_FALSE(sweep::is_sweep_output(file + ".bak")) << file;
        }
    }
    for (const char *other : {"notes.txt", "summary.json~", ".summary.json", "report", "frame-times.txt"})
        EXPECT_FALSE(sweep::is_sweep_output(other)) << other;
}

// The "Output:" line names what the list wrote, and each file it names is there.
TEST(OutputList, TheOutputLineNamesEveryFileWritten)
{
    TempDir dir;
    ProgramRun run = run_process(sweep_arguments(dir), {}, dir.path);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string line = run.out.substr(run.out.rfind("Output: "));
    std::string prefix = "Output: " + dir.file("out") + " (";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::string files = line.substr(prefix.size(), line.find(")\n") - prefix.size());
    std::vector<std::string> named;
    for (size_t start = 0; start <= files.size();) {
        size_t comma = files.find(", ", start);
        named.push_back(files.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? files.size() + 1 : comma + 2;
    }
    for (const char *always : {"runs.csv", "summary.json", "summary.md", "report.html"})
        EXPECT_NE(std::find(named.begin(), named.end(), always), named.end()) << always << " in " << line;
    for (const std::string &file : named)
        EXPECT_TRUE(std::filesystem::exists(dir.file("out/" + file))) << file;
}
