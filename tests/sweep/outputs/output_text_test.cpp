// Text from outside in the sweep's CSV and Markdown: quoted, escaped, and
// never able to break a row or a table cell.
#include <gtest/gtest.h>

#include "sweep/outputs/csv_output.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/render/csv_field.h"
#include "sweep/results/results.h"
#include "tests/support/sweep_support.h"

using namespace sweep;

namespace {

struct FieldCase {
    const char *name;
    std::string text;
    std::string field;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.name;
}

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, QuotedOrEscapedWhereNeeded)
{
    EXPECT_EQ(csv_field(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvField,
    ::testing::Values(FieldCase{"plain", "exit status 2", "exit status 2"},
                      FieldCase{"comma", "Couldn't set 640x480, 8 bpp", "\"Couldn't set 640x480, 8 bpp\""},
                      FieldCase{"quotes", "say \"no\"", "\"say \"\"no\"\"\""},
                      FieldCase{"line_break", "one\ntwo\r", "one\\x0atwo\\x0d"},
                      FieldCase{"not_utf8", "caf\xe9", "caf\\xe9"},
                      FieldCase{"utf8_kept", "caf\xc3\xa9", "caf\xc3\xa9"}),
    [](const ::testing::TestParamInfo<FieldCase> &test) { return std::string(test.param.name); });

// One failed cell of a runtime and a reason that hold the characters that
// would break a CSV row or a Markdown table.
SweepResults awkward_results()
{
    SweepResults results;
    results.planned_runs_per_cell = 1;
    results.cells = {Cell{"sdl|1,2 \"new\"", "dummy", 640, 480, 8, 0, 10}};
    RunResult failed;
    failed.outcome = RunOutcome::failed;
    failed.exit_status = 2;
    failed.reason = "exit status 2 | \"odd\", really";
    failed.stderr_line = "a|b `c`";
    RunRecord run;
    run.result = failed;
    results.runs = {run};
    return results;
}

TEST(RunsCsv, FieldsWithCommasAndQuotesReadBackWhole)
{
    SweepResults results = awkward_results();
    TempDir dir;
    write_file(dir.file("runs.csv"), runs_csv(results));
    std::vector<CsvRow> rows = read_csv(dir.file("runs.csv"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("runtime"), "sdl|1,2 \"new\"");
    EXPECT_EQ(rows[0].at("reason"), "exit status 2 | \"odd\", really");
    EXPECT_EQ(rows[0].at("stderr"), "a|b `c`");
    EXPECT_EQ(rows[0].at("exit_status"), "2");
}

// Cells of a GitHub table split at every '|' not escaped by a backslash.
size_t cell_borders(const std::string &row)
{
    size_t borders = 0;
    for (size_t i = 0; i < row.size(); ++i)
        borders += row[i] == '|' && (i == 0 || row[i - 1] != '\\') ? 1u : 0u;
    return borders;
}

TEST(MarkdownTable, BarsInTextDoNotSplitCells)
{
    SweepSummary summary = summarize(awkward_results());
    std::vector<std::string> lines = lines_of(markdown_table(summary));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(cell_borders(lines[2]), cell_borders(lines[0])) << lines[2];
    EXPECT_NE(lines[2].find("| sdl\\|1,2 \"new\" |"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("failed: exit status 2 \\| \"odd\", really |"), std::string::npos) << lines[2];

    // Outside the table a bar is text, and a backquote cannot end the code span.
    std::string document = markdown_document(summary);
    EXPECT_NE(document.find(
                  "- sdl|1,2 \"new\" dummy 640x480 8bpp none 10: exit status 2 | \"odd\", really: `a|b 'c'`"),
              std::string::npos)
        << document;
}

// A code span shows its text as it is, so '<' and '&' stay themselves there
// (an entity would show literally); outside one they are entities.
TEST(MarkdownDocument, CodeSpansHoldTheCommandAndErrorLineAsTheyAre)
{
    SweepResults results = awkward_results();
    results.runs[0].result.stderr_line = "width < 1 && depth > 32";
    SweepSummary summary = summarize(results);
    summary.context.command_line = {"spritebench-sweep", "--benchmark", "new=<dir>/a&b", "-o", "out"};
    std::string document = markdown_document(summary);
    EXPECT_NE(document.find("- Command: `spritebench-sweep --benchmark new=<dir>/a&b -o out`\n"), std::string::npos)
        << document;
    EXPECT_NE(document.find(": `width < 1 && depth > 32`\n"), std::string::npos) << document;
    EXPECT_EQ(document.find("&lt;"), std::string::npos) << document;
}

} // namespace
