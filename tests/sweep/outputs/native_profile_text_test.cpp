// A cell's native profile through summary.json (and summaries written
// before there were any), and beside its counted profile in the terminal's
// and summary.md's tables and on the report page.
#include "sweep/outputs/native_profile_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/error.h"
#include "sweep/outputs/html_report.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/writer.h"
#include "tests/support/summary_support.h"

namespace {

// Builds one hand-made sampled profile, attaches it to cells with and without counts, and checks
// what each output makes of it. sampled() supplies the native half, and sampled_sweep() adds
// counted costs chosen so that the shares come out as round numbers, then passes the whole through
// round_trip(). The first two tests cover the summary reader and writer. The last two check the
// joined rows, the Markdown built from them and the report page, so a number changed in either
// builder has to be changed in their expected strings too.
const char *const classic = "libSDL-1.2.so.0.11.4";

// Shares here are fractions of the whole run, not percentages. The figures agree with one another:
// the libraries add up to 1.0 (0.72 + 0.25 + 0.03), and the two short chains add up to 0.02, which
// is what whole_chains leaves over (1 - 0.98). Keep both sums when editing.
sweep::NativeProfile sampled()
{
    sweep::NativeProfile profile;
    profile.samples = 2000;
    profile.seconds = 2.0;
    profile.whole_chains = 0.98;
    profile.program = "spritebench";
    profile.libraries = {{classic, 0.72}, {"libc.so.6", 0.25}, {"spritebench", 0.03}};
    // The last two numbers are the self and the inclusive share. advance_frame has 0.03 of its own
    // but 1.0 inclusive, so a mix-up of the two columns shows up in the tests below.
    profile.functions = {{"SDL_FillRect", classic, 0.44, 0.44},
                         {"__memmove_avx512_unaligned_erms", "libc.so.6", 0.25, 0.25},
                         {"advance_frame", "spritebench", 0.03, 1.0}};
    profile.sdl_calls = {{"SDL_UpperBlit", classic, 0.52}, {"SDL_FillRect", classic, 0.444}};
    // One entry lies above and one below the 1 % that the Markdown note asks for: 0.015 is named
    // there, 0.005 is not.
    profile.short_chains = {{"__memmove_avx512_unaligned_erms", "libc.so.6", 0.015, 0.0},
                            {"[unknown]", classic, 0.005, 0.0}};
    return profile;
}

// A counted cell sampled too, frames of 1000 estimated cycles, and a timed
// cell whose sampled run failed.
sweep::SweepSummary sampled_sweep()
{
    // With frames of 1000 cycles a counted cost divided by 1000 is its share, so 734.0 below
    // becomes 0.734 and is printed as 73.4 %.
    sweep::SweepSummary summary = test_counted_sweep({1000.0, 1000.0});
    sweep::CellOutcome &cell = summary.cells[0];
    cell.counted.libraries = {{classic, 734.0}, {"libc.so.6", 253.0}, {"spritebench", 14.0}};
    // These entries differ from the native ones on purpose: one function is only an address, the
    // memory copy has another name, and advance_frame carries its parameter list. Of the three
    // only advance_frame can be paired with a sampled function.
    cell.counted.profile = {{"0x0000000000017340", classic, 373.0, 600.0},
                            {"SDL_FillRect", classic, 317.0, 317.0},
                            {"__memcpy_avx_unaligned_erms", "libc.so.6", 253.0, 253.0},
                            {"advance_frame(SDL_Surface*, unsigned int)", "spritebench", 14.0, 1000.0}};
    // SDL_PollEvent costs 0.2 of 1000 cycles, a share of 0.0002. It is there to show that a tiny
    // count is printed as 0.0, while a missing native share gets a dash.
    cell.counted.sdl_calls = {{"SDL_UpperBlit", classic, 1000.0, 669.0},
                              {"SDL_FillRect", classic, 1.0, 317.0},
                              {"SDL_PollEvent", classic, 1.0, 0.2}};
    cell.has_native_profile = true;
    cell.native_profile = sampled();
    return round_trip(summary);
}

TEST(NativeProfileSummary, ComesBackFromSummaryJsonAsItWent)
{
    // One cell has a profile and the other only the reason for having none, so a single trip
    // covers both forms, and a value that strayed to the neighbouring cell would be noticed.
    sweep::SweepSummary summary = test_sweep(
        {test_outcome(test_cell(32, 1000), {3500.0}), test_outcome(test_cell(8, 1000), {2600.0})});
    summary.cells[0].has_native_profile = true;
    summary.cells[0].native_profile = sampled();
    summary.cells[1].native_profile_absent = "the sampled run failed: perf: Permission denied";
    sweep::SweepSummary read = round_trip(summary);
    ASSERT_TRUE(read.cells[0].has_native_profile);
    const sweep::NativeProfile &profile = read.cells[0].native_profile;
    EXPECT_EQ(profile.samples, 2000u);
    // Doubles are compared exactly from here on, so the JSON text must carry enough digits to give
    // back the same value, not just a close one.
    EXPECT_EQ(profile.seconds, 2.0);
    EXPECT_EQ(profile.whole_chains, 0.98);
    EXPECT_EQ(profile.program, "spritebench");
    ASSERT_EQ(profile.libraries.size(), 3u);
    EXPECT_EQ(profile.libraries[1].library, "libc.so.6");
    EXPECT_EQ(profile.libraries[1].self, 0.25);
    ASSERT_EQ(profile.functions.size(), 3u);
    EXPECT_EQ(profile.functions[2].function, "advance_frame");
    EXPECT_EQ(profile.functions[2].inclusive, 1.0);
    ASSERT_EQ(profile.sdl_calls.size(), 2u);
    EXPECT_EQ(profile.sdl_calls[1].function, "SDL_FillRect");
    EXPECT_EQ(profile.sdl_calls[1].library, classic);
    EXPECT_EQ(profile.sdl_calls[1].inclusive, 0.444);
    ASSERT_EQ(profile.short_chains.size(), 2u);
    EXPECT_EQ(profile.short_chains[0].function, "__memmove_avx512_unaligned_erms");
    EXPECT_EQ(profile.short_chains[0].self, 0.015);
    // The flag and the reason exclude each other after reading: the failed cell keeps its reason
    // and gets no profile, and the sampled cell's reason stays empty.
    EXPECT_FALSE(read.cells[1].has_native_profile);
    EXPECT_EQ(read.cells[1].native_profile_absent, "the sampled run failed: perf: Permission denied");
    EXPECT_TRUE(read.cells[0].native_profile_absent.empty());
}

// A summary from before the key reads; a malformed one is refused naming it.
TEST(NativeProfileSummary, OlderSummariesReadAndMalformedOnesAreRefused)
{
    nlohmann::json json = nlohmann::json::parse(sweep::summary_text(sampled_sweep()));
    // Copied before the key is erased, since every malformed case below starts from this valid
    // object.
    nlohmann::json good = json.at("cells")[0].at("native_profile");
    json.at("cells")[0].erase("native_profile");
    sweep::SummaryFile older = sweep::summary_from_text("older.json", json.dump());
    EXPECT_FALSE(older.cells[0].has_native_profile);
    // Dropping the native key must not take the counted profile of the same cell with it.
    EXPECT_TRUE(older.cells[0].has_counted);

    struct Case {
        const char *key;
        nlohmann::json value;
        // A part of the expected message. It names the offending key or the rule broken, so a
        // refusal for some other reason does not pass.
        const char *says;
    };
    const Case cases[] = {
        {"samples", -1, "native_profile.samples"},
        {"whole_chains", 1.5, "native_profile.whole_chains: 1.5 is more than the whole"},
        {"libraries", nlohmann::json::object(), "native_profile.libraries is not an array"},
        {"sdl_calls", nlohmann::json::parse(R"([{"function": "SDL_Flip", "library": "l"}])"), "inclusive"},
        {"functions", nlohmann::json::parse(R"([{"function": "f", "library": "l", "self": 2, "inclusive": 2}])"),
         "more than the whole"},
    };
    for (const Case &c : cases) {
        // A fresh copy each time keeps it to one fault per case; otherwise the fault of an earlier
        // case could be the one reported.
        nlohmann::json bad = good;
        bad[c.key] = c.value;
        json.at("cells")[0]["native_profile"] = bad;
        try {
            sweep::summary_from_text("bad.json", json.dump());
            // Reached only if the reader threw nothing, which means the malformed value was
            // accepted.
            ADD_FAILURE() << c.key << " was read";
        } catch (const sweep::Error &error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// Matched by function and library, callgrind's parameter list aside; the
// native order first, then what only the count names.
TEST(NativeProfileText, CountedAndNativeSharesSideBySide)
{
    sweep::SweepSummary summary = sampled_sweep();
    const sweep::CellOutcome &cell = summary.cells[0];
    struct Row {
        const char *name;
        std::optional<double> counted, native;
    };
    // ASSERT_EQ leaves only this lambda when the sizes differ. That keeps the loop from indexing
    // past the shorter list, and the test goes on with the next table.
    auto expect_rows = [](const std::vector<sweep::SideBySideRow> &rows, const std::vector<Row> &expected) {
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].name, expected[i].name) << i;
            EXPECT_EQ(rows[i].counted.has_value(), expected[i].counted.has_value()) << rows[i].name;
            if (rows[i].counted && expected[i].counted) {
                // The counted share is the result of a division, such as 669 / 1000, so it is
                // compared with a few units of rounding allowed. The native share is compared
                // exactly, and two empty optionals count as equal.
                EXPECT_DOUBLE_EQ(*rows[i].counted, *expected[i].counted) << rows[i].name;
            }
            EXPECT_EQ(rows[i].native, expected[i].native) << rows[i].name;
        }
    };
    expect_rows(sweep::side_by_side_calls(cell),
                {{"SDL_UpperBlit", 0.669, 0.52}, {"SDL_FillRect", 0.317, 0.444}, {"SDL_PollEvent", 0.0002, {}}});
    expect_rows(sweep::side_by_side_libraries(cell),
                {{classic, 0.734, 0.72}, {"libc.so.6", 0.253, 0.25}, {"spritebench", 0.014, 0.03}});
    // Both columns are self shares: advance_frame shows 14 / 1000 = 0.014, not its inclusive 1.0.
    // Three native rows come first, then the two that only the count has, which makes five. The
    // memmove and memcpy names differ, so they stay separate rows, each with one side empty.
    expect_rows(sweep::side_by_side_functions(cell, 5), {{"SDL_FillRect", 0.317, 0.44},
                                                         {"__memmove_avx512_unaligned_erms", {}, 0.25},
                                                         {"advance_frame", 0.014, 0.03},
                                                         {"0x0000000000017340", 0.373, {}},
                                                         {"__memcpy_avx_unaligned_erms", 0.253, {}}});

    std::string text = sweep::native_profile_markdown(summary);
    EXPECT_NE(text.find("| SDL call | Library | Counted % | Native % |\n| --- | --- | ---: | ---: |\n"
                        "| SDL_UpperBlit | libSDL-1.2.so.0.11.4 | 66.9 | 52.0 |\n"
                        "| SDL_FillRect | libSDL-1.2.so.0.11.4 | 31.7 | 44.4 |\n"
                        "| SDL_PollEvent | libSDL-1.2.so.0.11.4 | 0.0 | – |\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2000 samples, 98 % of them unwound to main"), std::string::npos) << text;
    // Only where it stopped for 1 % of the samples or more.
    EXPECT_NE(text.find("perf could not unwind 2.0 % of the samples back to main, stopping in "
                        "__memmove_avx512_unaligned_erms (libc.so.6) 1.5 %; the SDL calls' shares are at least "
                        "those shown.\n"),
              std::string::npos)
        << text;
    // The full summary.md must contain this section word for word, so the checks above hold for
    // the written document as well.
    EXPECT_NE(sweep::markdown_document(summary).find(text), std::string::npos);

    // Without counts, native shares alone; without a profile, why.
    summary.cells[0].has_counted = false;
    // The row now has three cells: the Counted column is gone altogether rather than filled with
    // dashes.
    EXPECT_NE(sweep::native_profile_markdown(summary).find("| SDL_UpperBlit | libSDL-1.2.so.0.11.4 | 52.0 |\n"),
              std::string::npos);
    // The profile's data stays in the cell; clearing the flag alone must be enough to keep it out
    // of the text.
    summary.cells[0].has_native_profile = false;
    summary.cells[0].native_profile_absent = "perf took no samples of the frame loop";
    EXPECT_EQ(sweep::native_profile_markdown(summary),
              "Cell 1 (system dummy 640x480 32bpp none 1000): no native profile: perf took no samples of the "
              "frame loop\n\n");
    summary.cells[0].native_profile_absent.clear();
    // With neither a profile nor a reason the cell adds nothing, not even a heading, so a sweep
    // that was never sampled gets no empty section.
    EXPECT_EQ(sweep::native_profile_markdown(summary), "");
}

// A counted cell's card holds both; a timed cell's profile has a section.
TEST(NativeProfileText, OnTheReportPage)
{
    sweep::SweepSummary summary = sampled_sweep();
    std::string page = sweep::report_page(summary);
    std::size_t card = page.find("id=\"sdl-calls-1\"");
    std::size_t table = page.find("id=\"native-calls-1\"");
    ASSERT_NE(card, std::string::npos);
    ASSERT_NE(table, std::string::npos) << page;
    EXPECT_LT(card, table);
    // The search starts at the native table because the same call name may stand earlier on the
    // page, in the counted card.
    std::size_t blit = page.find("<td>SDL_UpperBlit</td>", table);
    ASSERT_NE(blit, std::string::npos);
    EXPECT_LT(page.find("66.9", blit), page.find("52.0", blit));
    EXPECT_NE(page.find("Cell 1: native time by library, sampled (2000 samples)"), std::string::npos);
    // The only sampled cell is also counted and shows its profile in its own card, so the separate
    // native section must not appear.
    EXPECT_EQ(page.find("id=\"native\""), std::string::npos);

    sweep::SweepSummary timed = test_sweep({test_outcome(test_cell(32, 1000), {3500.0})});
    timed.cells[0].has_native_profile = true;
    timed.cells[0].native_profile = sampled();
    page = sweep::report_page(round_trip(timed));
    std::size_t section = page.find("<section id=\"native\">");
    ASSERT_NE(section, std::string::npos) << page;
    table = page.find("id=\"native-calls-1\"", section);
    ASSERT_NE(table, std::string::npos);
    // A timed cell has no counts to set beside the samples, so no counted column may follow from
    // the section's start to the end of the page.
    EXPECT_EQ(page.find("Counted %", section), std::string::npos);
}

} // namespace
