// compare on small fixture summaries: cells matched by configuration, a
// missing cell, a failed one, a zero baseline, the geometric mean and the
// slowdown gate.
#include "sweep/compare/compare.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "sweep/error.h"

using namespace sweep;

namespace {

// Compares fixture summaries at three levels: the table from compare_summaries, the exit status
// and text from run_compare, and the errors from read_summary. The first file named is the
// baseline, and entries and geometric means are indexed in file order, so index 1 is the other
// file measured against it. The expected numbers rest on the medians and run counts in the
// fixtures.
const std::string fixtures = FIXTURE_DIR;

SummaryFile load(const std::string &name)
{
    return read_summary(fixtures + "/" + name);
}

// The reference points into the table, so callers keep the table in a named variable; a temporary
// would leave it dangling.
const CompareRow &row_of(const CompareTable &table, const std::string &key)
{
    for (const CompareRow &row : table.rows) {
        if (row.key == key)
            return row;
    }
    throw std::runtime_error("no row " + key);
}

struct Printed {
    int status;
    std::string out;
    std::string err;
};

Printed compare_files(std::vector<std::string> names, bool gate = false, double percent = 0.0)
{
    CompareOptions options;
    for (const std::string &name : names)
        options.files.push_back(fixtures + "/" + name);
    options.gate = gate;
    options.fail_if_slower_percent = percent;
    std::ostringstream out, err;
    int status = run_compare(options, out, err);
    return {status, out.str(), err.str()};
}

// The printed line that ends with the configuration or label.
std::string line_with(const std::string &text, const std::string &ending)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A plain search for a configuration ending in "none 100" would also hit the one ending in
        // "none 1000", so the end of the line is compared. The size check comes first because the
        // unsigned subtraction would wrap on a shorter line.
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            return line;
    }
    // An empty line contains none of the expected words, so a configuration that was not printed
    // fails the caller's check.
    return "";
}

} // namespace

TEST(CompareSummaries, MatchesCellsByConfigurationNotPosition)
{
    CompareTable table = compare_summaries({load("baseline.json"), load("other.json")});
    std::vector<std::string> keys;
    for (const CompareRow &row : table.rows)
        keys.push_back(row.key);
    // The baseline's cells come first; the sdl12-compat cell, found only in the other file, comes
    // last.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "system dummy 640x480 8bpp none 1000", "system dummy 640x480 16bpp none 1000",
                        "system dummy 640x480 32bpp none 1000", "system dummy 640x480 8bpp none 100",
                        "system dummy 640x480 16bpp none 100", "sdl12-compat dummy 640x480 8bpp none 1000"}));

    const CompareEntry &slower = row_of(table, "system dummy 640x480 8bpp none 1000").entries[1];
    ASSERT_TRUE(slower.has_ratio);
    EXPECT_DOUBLE_EQ(slower.ratio, 0.8);
    // Nine runs against nine, every one lower: 2 of C(18, 9) splits.
    EXPECT_NEAR(slower.p_value, 2.0 / 48620.0, 1e-12);
    EXPECT_EQ(significance_mark(slower.p_value), "***");

    const CompareEntry &same = row_of(table, "system dummy 640x480 16bpp none 1000").entries[1];
    EXPECT_DOUBLE_EQ(same.ratio, 1.0);
    EXPECT_GT(same.p_value, 0.5);
    EXPECT_EQ(significance_mark(same.p_value), "");
}

TEST(CompareSummaries, MissingFailedAndZeroBaselineHaveNoRatio)
{
    CompareTable table = compare_summaries({load("baseline.json"), load("other.json")});

    const CompareRow &only_baseline = row_of(table, "system dummy 640x480 8bpp none 100");
    EXPECT_EQ(only_baseline.entries[0].state, EntryState::value);
    EXPECT_EQ(only_baseline.entries[1].state, EntryState::missing);
    EXPECT_FALSE(only_baseline.entries[1].has_ratio);

    const CompareRow &only_other = row_of(table, "sdl12-compat dummy 640x480 8bpp none 1000");
    EXPECT_EQ(only_other.entries[0].state, EntryState::missing);
    EXPECT_EQ(only_other.entries[1].state, EntryState::value);
    EXPECT_FALSE(only_other.entries[1].has_ratio);

    const CompareRow &failed = row_of(table, "system dummy 640x480 16bpp none 100");
    EXPECT_EQ(failed.entries[1].state, EntryState::failed);
    EXPECT_FALSE(failed.entries[1].has_ratio);

    const CompareRow &zero = row_of(table, "system dummy 640x480 32bpp none 1000");
    EXPECT_DOUBLE_EQ(zero.entries[0].median, 0.0);
    EXPECT_FALSE(zero.entries[1].has_ratio);
    // A median of 0 cannot be divided by, but a rank test needs only the order of the runs, so it
    // is still made.
    EXPECT_TRUE(zero.entries[1].tested);

    // Only the 0.8 and the 1.0 enter the geometric mean.
    ASSERT_TRUE(table.has_geometric_mean[1]);
    EXPECT_NEAR(table.geometric_means[1], std::sqrt(0.8), 1e-12);
    // The baseline is not compared with itself, so it has no mean.
    EXPECT_FALSE(table.has_geometric_mean[0]);
}

TEST(RunCompare, PrintsMissingAndFailedAsWordsNotZeros)
{
    Printed printed = compare_files({"baseline.json", "other.json"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 8bpp none 100").find("missing"), std::string::npos);
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 16bpp none 100").find("failed"), std::string::npos);
    EXPECT_NE(line_with(printed.out, "sdl12-compat dummy 640x480 8bpp none 1000").find("missing"), std::string::npos);
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 8bpp none 1000").find("0.80 ***"), std::string::npos);
    // The square root of 0.8 x 1.0 is about 0.894, printed to two decimals.
    EXPECT_NE(line_with(printed.out, "geometric mean of the ratios").find("0.89"), std::string::npos);
    EXPECT_EQ(printed.err, "");
}

TEST(RunCompare, GateFailsOnlyOnASignificantSlowdownBeyondThePercentage)
{
    // A ratio of 0.8 is 20% slower, past the limit of 10, so the status is 1.
    Printed gated = compare_files({"baseline.json", "other.json"}, true, 10.0);
    EXPECT_EQ(gated.status, 1);
    EXPECT_NE(gated.err.find("system dummy 640x480 8bpp none 1000 is 20.0% slower"), std::string::npos);
    // Neither 16bpp cell may trip the gate: one has a ratio of 1.0, the other failed and has none.
    EXPECT_EQ(gated.err.find("16bpp"), std::string::npos);

    // The same 20% slowdown stays within a limit of 25, and without the gate it does not affect
    // the status.
    EXPECT_EQ(compare_files({"baseline.json", "other.json"}, true, 25.0).status, 0);
    EXPECT_EQ(compare_files({"baseline.json", "other.json"}).status, 0);
}

TEST(RunCompare, WarnsWhereACellHasFewerThanNineRuns)
{
    Printed printed = compare_files({"baseline.json", "few_runs.json"});
    // Too few runs bring a warning but leave the status at 0.
    EXPECT_EQ(printed.status, 0);
    // Three runs against nine, all lower: p = 2 / C(12, 3) = 0.009.
    EXPECT_NE(line_with(printed.out, "system dummy 640x480 8bpp none 1000").find("0.80 **!"), std::string::npos);
    EXPECT_NE(printed.err.find("fewer than 9 runs"), std::string::npos);
}

TEST(ReadSummary, RejectsMalformedAndForeignFiles)
{
    struct Case {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {"malformed.json", "not JSON"},
        {"foreign.json", "not a spritebench-sweep summary"},
        {"no-such-file.json", "cannot read"},
    };
    for (const Case &c : cases) {
        try {
            read_summary(fixtures + "/" + c.file);
            // Reached only if read_summary returns. The failure is not fatal, so the remaining
            // files are still tried.
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Status 2 keeps an unusable input apart from the gate's 1.
            EXPECT_EQ(error.status(), 2);
        }
    }
}
