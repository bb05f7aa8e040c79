// compare --html: the comparison's page, built from the comparison's JSON.
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "tests/support/fixtures.h"

namespace {

// Runs the comparison on two fixture summaries, then uses its JSON output as the reference for
// what the HTML page must hold: rows, verdict words, plot labels and warnings are counted or
// searched for as literal markup. A change to that markup therefore has to be made here too. The
// second test covers a page that cannot be written.
const std::string fixtures = FIXTURE_DIR;

// Counts without overlap, since the search resumes behind the match. part must not be empty, or at
// would stop advancing and the loop would not end.
size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(CompareHtml, WritesEveryCellOfTheComparisonWithItsVerdict)
{
    TempDir dir;
    sweep::CompareOptions options;
    options.files = {fixtures + "/baseline.json", fixtures + "/other.json"};
    options.json_path = dir.file("comparison.json");
    options.html_path = dir.file("comparison.html");
    std::ostringstream out, err;
    sweep::run_compare(options, out, err);
    nlohmann::json comparison = nlohmann::json::parse(read_file(options.json_path));
    std::string page = read_file(options.html_path);
    ASSERT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);

    const nlohmann::json &cells = comparison.at("cells");
    EXPECT_EQ(count_of(page, "<tr data-state="), cells.size());
    size_t compared = 0;
    for (const nlohmann::json &cell : cells) {
        std::string state = cell.at("state");
        std::string word = state == "compared" ? cell.at("verdict").get<std::string>() : state;
        EXPECT_NE(page.find("<td class=\"verdict-" + word + "\">" + word + "</td>"), std::string::npos) << word;
        // A compared cell may lack a ratio, for instance on a zero baseline; it then has a row in
        // the table but no label in the plot.
        compared += state == "compared" && cell.at("ratio").is_number() ? 1u : 0u;
    }
    EXPECT_GT(compared, 0u);
    // The forest plot's rows: each compared cell, and each candidate's
    // overall line where it has one.
    size_t overall = 0;
    for (const nlohmann::json &line : comparison.at("overall"))
        overall += line.at("geometric_mean").is_number() ? 1u : 0u;
    EXPECT_EQ(count_of(page, "class=\"verdict-label\""), compared + overall);
    EXPECT_EQ(count_of(page, "<svg class=\"plot\""), 1u);
    EXPECT_EQ(count_of(page, "<li>"), comparison.at("warnings").size());
}

TEST(CompareHtml, AnUnwritablePageIsAnErrorNamingIt)
{
    TempDir dir;
    sweep::CompareOptions options;
    options.files = {fixtures + "/baseline.json", fixtures + "/other.json"};
    // The parent directories do not exist, so the page cannot be opened for writing.
    options.html_path = dir.file("no/such/dir/comparison.html");
    std::ostringstream out, err;
    try {
        sweep::run_compare(options, out, err);
        FAIL() << "no error";
    } catch (const sweep::Error &error) {
        EXPECT_NE(std::string(error.what()).find(options.html_path), std::string::npos) << error.what();
    }
}

} // namespace
