// The list of the sweep's outputs written as a whole: after a sweep every
// entry, after a merge those of the model alone; each entry's note on the
// error stream; and the "Output:" line that names what was written.
#include "sweep/outputs/outputs.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

struct OutputsCase {
    const char *name;
    sweep::OutputsOf which;
    std::vector<std::string> files; // named for the "Output:" line
    bool runs_csv;                  // left in the directory
};

void PrintTo(const OutputsCase &c, std::ostream *out)
{
    *out << c.name;
}

class WriteOutputs : public ::testing::TestWithParam<OutputsCase> {};

// A summary of no cells, as an empty shard's: nothing to plot, so the plot
// says why it is missing.
TEST_P(WriteOutputs, WritesItsEntriesAndSaysWhyOneIsMissing)
{
    const OutputsCase &c = GetParam();
    TempDir dir;
    std::ostringstream err;
    std::vector<std::string> files = sweep::write_outputs(c.which, dir.path, sweep::SweepResults(),
                                                          sweep::SweepSummary(), err);
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(err.str(), "spritebench-sweep: no plot: nothing to plot\n");
    EXPECT_EQ(fs::exists(dir.file("runs.csv")), c.runs_csv);
    for (const char *file : {"summary.json", "summary.md", "report.html"})
        EXPECT_TRUE(fs::exists(dir.file(file))) << file;
    EXPECT_FALSE(fs::exists(dir.file("plot.svg")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteOutputs,
    ::testing::Values(
        OutputsCase{
            "sweep", sweep::OutputsOf::sweep, {"runs.csv", "summary.json", "summary.md", "report.html"}, true},
        OutputsCase{"merge", sweep::OutputsOf::merge, {"summary.json", "summary.md", "report.html"}, false}),
    [](const ::testing::TestParamInfo<OutputsCase> &test) { return std::string(test.param.name); });

TEST(OutputLine, NamesTheFilesInOrderWithItsAside)
{
    EXPECT_EQ(sweep::output_line("out", {"runs.csv", "summary.json"}), "Output: out (runs.csv, summary.json)\n");
    EXPECT_EQ(sweep::output_line("out", {"runs.csv"}, "2 shards joined"),
              "Output: out (runs.csv; 2 shards joined)\n");
}

} // namespace
