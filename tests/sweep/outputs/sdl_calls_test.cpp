// The SDL calls of a counted cell through summary.json (and summaries
// written before they were kept), and as the terminal, summary.md and the
// report page show them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/error.h"
#include "sweep/outputs/html_report.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/writer.h"
#include "tests/support/summary_support.h"

namespace {

// Two counted cells, the second without SDL calls; frames of 1000 estimated cycles.
sweep::SweepSummary counted_sweep()
{
    std::vector<sweep::CellOutcome> cells;
    for (int depth : {32, 16}) {
        sweep::CellOutcome cell = test_outcome(test_cell(depth, 1000), {60.0, 60.0});
        cell.has_counted = true;
        cell.counted.runs = 2;
        cell.counted.frames = 10;
        cell.counted.median.estimated_cycles = 1000.0;
        cell.counted.each.assign(2, cell.counted.median);
        cell.measures["estimated_cycles"] = {1000.0, 1000.0};
        cells.push_back(cell);
    }
    cells[0].counted.sdl_calls = {{"SDL_UpperBlit", "libSDL-1.2.so.0.11.4", 1000.0, 618.0},
                                  {"SDL_FillRect", "libSDL-1.2.so.0.11.4", 1.0, 305.5}};
    sweep::SweepSummary summary = test_sweep(cells);
    summary.context.counted = sweep::CountedFacts{2, 10, 1, "32768,8,64", "32768,8,64", "8388608,16,64"};
    return summary;
}

TEST(SdlCalls, ComeBackFromSummaryJsonAsTheyWent)
{
    sweep::SweepSummary read = round_trip(counted_sweep());
    ASSERT_EQ(read.cells.size(), 2u);
    const std::vector<sweep::SdlCallCost> &calls = read.cells[0].counted.sdl_calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].function, "SDL_FillRect");
    EXPECT_EQ(calls[1].library, "libSDL-1.2.so.0.11.4");
    EXPECT_EQ(calls[1].calls, 1.0);
    EXPECT_EQ(calls[1].inclusive, 305.5);
    EXPECT_TRUE(read.cells[1].counted.sdl_calls.empty());
}

// A summary from before the key reads, and one whose key is malformed is
// refused naming it.
TEST(SdlCalls, OlderSummariesReadAndMalformedOnesAreRefused)
{
    nlohmann::json json = nlohmann::json::parse(sweep::summary_text(counted_sweep()));
    for (nlohmann::json &cell : json.at("cells"))
        cell.erase("sdl_calls");
    sweep::SummaryFile older = sweep::summary_from_text("older.json", json.dump());
    EXPECT_TRUE(older.cells[0].has_counted);
    EXPECT_TRUE(older.cells[0].counted.sdl_calls.empty());

    const char *const malformed[] = {R"({})", R"([{"function": "SDL_Flip", "library": "libSDL.so"}])",
                                     R"([{"function": 3, "library": "l", "calls": 1, "inclusive": 1}])"};
    for (const char *value : malformed) {
        json.at("cells")[0]["sdl_calls"] = nlohmann::json::parse(value);
        try {
            sweep::summary_from_text("bad.json", json.dump());
            ADD_FAILURE() << value << " was read";
        } catch (const sweep::Error &error) {
            EXPECT_NE(std::string(error.what()).find("sdl_calls"), std::string::npos) << error.what();
        }
    }
}

// A line per cell that has calls, each call's share of the frame, dearest
// first; in summary.md and on the report page too.
TEST(SdlCalls, ShownAsSharesOfTheFrame)
{
    sweep::SweepSummary summary = round_trip(counted_sweep());
    std::string lines = sweep::sdl_call_lines(summary);
    EXPECT_EQ(lines,
              "- cell 1 (system dummy 640x480 32bpp none 1000): SDL_UpperBlit 61.8 %, SDL_FillRect 30.6 %\n");
    EXPECT_NE(sweep::markdown_document(summary).find(lines), std::string::npos);

    std::string page = sweep::report_page(summary);
    std::size_t table = page.find("id=\"sdl-calls-1\"");
    ASSERT_NE(table, std::string::npos) << page;
    EXPECT_EQ(page.find("id=\"sdl-calls-2\""), std::string::npos) << "no empty table for the cell without calls";
    std::size_t blit = page.find("<td>SDL_UpperBlit</td>", table);
    ASSERT_NE(blit, std::string::npos);
    EXPECT_NE(page.find("61.8", blit), std::string::npos);
    EXPECT_LT(blit, page.find("<td>SDL_FillRect</td>", table));

    summary.cells[0].counted.sdl_calls.clear();
    EXPECT_EQ(sweep::sdl_call_lines(summary), "");
}

} // namespace
