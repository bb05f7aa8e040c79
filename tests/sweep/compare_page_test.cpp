// compare --html: the comparison in its shared JSON form and as a page.
#include <set>

#include <gtest/gtest.h>

#include "sweep/compare/compare.h"
#include "tests/support/fixtures.h"

namespace {

// Checks a comparison of two fixture summaries both as JSON and as an HTML page. One test builds
// the table and its JSON directly and looks cells up by configuration; the other runs the whole
// command with an HTML path set and searches the written page for exact markup. Both take the
// baseline first, so ratios and reasons describe the other file against it.
const std::string fixtures = FIXTURE_DIR;

std::vector<sweep::SummaryFile> baseline_and_other()
{
    return {sweep::read_summary(fixtures + "/baseline.json"), sweep::read_summary(fixtures + "/other.json")};
}

// Returns a reference into the comparison passed in, which must outlive it. An unknown
// configuration throws, so the test fails with its name.
const nlohmann::json &cell_of(const nlohmann::json &comparison, const std::string &configuration)
{
    for (const nlohmann::json &cell : comparison.at("cells")) {
        if (cell.at("configuration") == configuration)
            return cell;
    }
    throw std::runtime_error("no cell " + configuration);
}

TEST(ComparisonJson, EveryCellWithItsStateVerdictAndReason)
{
    std::vector<sweep::SummaryFile> files = baseline_and_other();
    sweep::CompareTable table = sweep::compare_summaries(files);
    nlohmann::json comparison = sweep::comparison_json(files, table, 0.05, {"a warning"});
    EXPECT_EQ(comparison.at("mode"), "separate");
    EXPECT_EQ(comparison.at("files").size(), 2u);
    EXPECT_EQ(comparison.at("files")[0].at("label"), "fixtures");
    EXPECT_EQ(comparison.at("warnings"), nlohmann::json({"a warning"}));
    ASSERT_EQ(comparison.at("cells").size(), table.rows.size());

    const nlohmann::json &slower = cell_of(comparison, "system dummy 640x480 8bpp none 1000");
    EXPECT_EQ(slower.at("state"), "compared");
    EXPECT_EQ(slower.at("verdict"), "slower");
    EXPECT_NEAR(slower.at("ratio").get<double>(), 0.8, 1e-9);
    EXPECT_LT(slower.at("p").get<double>(), 0.05);
    EXPECT_EQ(slower.at("runs"), nlohmann::json({9, 9}));

    const nlohmann::json &unchanged = cell_of(comparison, "system dummy 640x480 16bpp none 1000");
    EXPECT_EQ(unchanged.at("verdict"), "inconclusive");

    const nlohmann::json &failed = cell_of(comparison, "system dummy 640x480 16bpp none 100");
    EXPECT_EQ(failed.at("state"), "failed");
    EXPECT_EQ(failed.at("reason"), "the candidate's runs failed");
    // at() throws on an absent key, so a failed cell must carry its ratio as an explicit null
    // instead of leaving it out.
    EXPECT_TRUE(failed.at("ratio").is_null());

    EXPECT_EQ(cell_of(comparison, "system dummy 640x480 32bpp none 1000").at("reason"),
              "the baseline's median is 0");
    EXPECT_EQ(cell_of(comparison, "system dummy 640x480 8bpp none 100").at("state"), "missing");
}

TEST(CompareHtml, WritesThePageBesideThePrintedTable)
{
    TempDir dir;
    sweep::CompareOptions options;
    options.files = {fixtures + "/baseline.json", fixtures + "/other.json"};
    options.html_path = dir.file("comparison.html");
    std::ostringstream out, err;
    EXPECT_EQ(sweep::run_compare(options, out, err), 0);
    std::string page = read_file(options.html_path);
    // Searching backwards from position 0 can match only at the very start, so nothing may precede
    // the doctype.
    ASSERT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    size_t rows = 0;
    // Rows without data-state are not counted; at + 1 steps past the current match so that the
    // search moves on.
    for (size_t at = page.find("<tr data-state="); at != std::string::npos;
         at = page.find("<tr data-state=", at + 1))
        ++rows;
    EXPECT_EQ(rows, sweep::compare_summaries(baseline_and_other()).rows.size());
    EXPECT_NE(page.find("<td class=\"verdict-slower\">slower</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"verdict-missing\">missing</td>"), std::string::npos);
    // The reason that the JSON carries with a plain apostrophe must reach the page escaped.
    EXPECT_NE(page.find("the candidate&#39;s runs failed"), std::string::npos);
    EXPECT_NE(page.find("<svg class=\"plot\""), std::string::npos);
    // This comparison gives no intervals, so neither the plot nor the table claims any.
    EXPECT_EQ(page.find(">Interval</th>"), std::string::npos);
    EXPECT_NE(page.find("the comparison gives no intervals"), std::string::npos);
}

} // namespace
