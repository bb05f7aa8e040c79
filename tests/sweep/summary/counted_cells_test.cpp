// A counted sweep's cells in summary.json and its table: they lead with the
// counted measure, their virtual frame rates kept apart, and summaries of
// the version before still read.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/error.h"
#include "sweep/model/benchmark.h"
#include "sweep/model/counted_cell.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/schema.h"
#include "sweep/summary/writer.h"
#include "tests/support/summary_support.h"

using namespace sweep;

namespace {

TEST(CountedCells, SummaryOffersTheCountNotTheVirtualFrameRate)
{
    SweepSummary summary = test_counted_sweep({2561700, 2561900, 2561500});
    nlohmann::json cell = nlohmann::json::parse(summary_text(summary)).at("cells").at(0);
    EXPECT_EQ(cell.at("measure"), "estimated_cycles");
    EXPECT_EQ(cell.at("median"), 2561700);
    EXPECT_EQ(cell.at("min"), 2561500);
    EXPECT_EQ(cell.at("max"), 2561900);
    EXPECT_EQ(cell.at("runs"), nlohmann::json({2561700, 2561900, 2561500}));
    EXPECT_EQ(cell.at("virtual_fps"), nlohmann::json({60.0, 60.0, 60.0}));

    // Read back, the model is as the sweep held it: the rates are the
    // virtual clock's, the counts the counted runs'.
    SweepSummary read = round_trip(summary);
    ASSERT_EQ(read.cells.size(), 1u);
    EXPECT_EQ(sweep::frame_rates(read.cells[0]), std::vector<double>({60.0, 60.0, 60.0}));
    EXPECT_EQ(counted_lead_runs(read.cells[0].counted), std::vector<double>({2561700, 2561900, 2561500}));
    EXPECT_EQ(read.cells[0].rounds, std::vector<int>({0, 1, 2}));

    // A timed sweep's cells name the frame rate, and have no virtual one.
    nlohmann::json timed = nlohmann::json::parse(
                               summary_text(test_sweep({test_outcome(test_cell(8, 10), {50, 70})})))
                               .at("cells")
                               .at(0);
    EXPECT_EQ(timed.at("measure"), "fps");
    EXPECT_EQ(timed.at("median"), 60);
    EXPECT_FALSE(timed.contains("virtual_fps"));
}

// The version before had the virtual frame rates as the runs, and no
// measure: it reads as it did. From this version a cell's measure and its
// runs must agree with its counted runs.
TEST(CountedCells, OlderSummariesReadAndMalformedOnesAreRefused)
{
    nlohmann::json document = nlohmann::json::parse(summary_text(test_counted_sweep({300, 310, 290})));
    nlohmann::json older = document;
    older["schema_version"] = 3;
    nlohmann::json &cell = older["cells"][0];
    cell.erase("measure");
    cell["runs"] = cell["virtual_fps"];
    cell.erase("virtual_fps");
    SummaryFile read = summary_from_text("old.json", older.dump());
    EXPECT_EQ(sweep::frame_rates(read.cells[0]), std::vector<double>({60.0, 60.0, 60.0}));
    EXPECT_EQ(counted_lead_runs(read.cells[0].counted), std::vector<double>({300, 310, 290}));

    struct Fault {
        const char *name;
        const char *key;
        nlohmann::json value; // null: the key is removed
        const char *message;
    };
    const Fault faults[] = {
        {"no measure", "measure", nullptr, "cells[0].measure is missing"},
        {"an unknown measure", "measure", "instructions", "is not fps or estimated_cycles"},
        {"no virtual frame rates", "virtual_fps", nullptr, "cells[0].virtual_fps is missing"},
        {"runs that are not the counts", "runs", {60.0, 60.0, 60.0}, "are not the estimated_cycles"},
    };
    for (const Fault &fault : faults) {
        nlohmann::json broken = document;
        if (fault.value.is_null())
            broken["cells"][0].erase(fault.key);
        else
            broken["cells"][0][fault.key] = fault.value;
        try {
            summary_from_text("s.json", broken.dump());
            ADD_FAILURE() << fault.name << ": read";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos)
                << fault.name << ": " << error.what();
        }
    }
}

// Where the clocks started, which threads were counted and how a program
// ran read back as written; summaries from before them read as their runs
// were: from the real time, all threads together, no program's how.
TEST(CountedCells, ClockStartThreadsAndAProgramsRunReadBack)
{
    SweepSummary summary = test_counted_sweep({300, 310, 290});
    summary.context.counted->clock_start = 946684800;
    summary.context.counted->threads = "main";
    Benchmark game{"game", "/games/game", std::string(64, 'a'), true, {"heeds", "level.dat"}, "/games/data"};
    Benchmark plain{"plain", "/games/plain", std::string(64, 'b'), true, {}, ""};
    summary.benchmarks = {game, plain};
    SweepSummary read = round_trip(summary);
    ASSERT_TRUE(read.context.counted.has_value());
    EXPECT_EQ(read.context.counted->clock_start, 946684800);
    EXPECT_EQ(read.context.counted->threads, "main");
    ASSERT_EQ(read.benchmarks.size(), 2u);
    EXPECT_TRUE(read.benchmarks[0].program);
    EXPECT_EQ(read.benchmarks[0].arguments, game.arguments);
    EXPECT_EQ(read.benchmarks[0].directory, "/games/data");
    EXPECT_TRUE(read.benchmarks[1].program);
    EXPECT_TRUE(read.benchmarks[1].arguments.empty());
    EXPECT_EQ(read.benchmarks[1].directory, "");

    nlohmann::json document = nlohmann::json::parse(summary_text(summary));
    nlohmann::json older = document;
    older["context"]["counted"].erase("clock_start");
    older["context"]["counted"].erase("threads");
    older["benchmarks"][0].erase("program");
    SummaryFile old = summary_from_text("old.json", older.dump());
    EXPECT_EQ(old.context.counted->clock_start, 0);
    EXPECT_EQ(old.context.counted->threads, "all");
    EXPECT_FALSE(old.benchmarks[0].program);

    nlohmann::json broken = document;
    broken["context"]["counted"]["threads"] = "each";
    try {
        summary_from_text("s.json", broken.dump());
        ADD_FAILURE() << "read";
    } catch (const Error &error) {
        EXPECT_NE(std::string(error.what()).find("is neither main nor all"), std::string::npos) << error.what();
    }
}

/*
 * A sweep given a calibration keeps its model in the context, reads it
 * back, refuses one whose weights and terms do not pair, and gives each
 * cell's native time by it with its name and measured error; summaries
 * without one (every older one) have none and print nothing of it.
 */
TEST(CountedCells, CostModelReadsBackAndPricesEachCell)
{
    SweepSummary summary = test_counted_sweep({300, 310, 290});
    summary.cells[0].counted.libraries = {{"libSDL-1.2.so.0", 250}, {"libc.so.6", 50}};
    EXPECT_EQ(cost_model_lines(summary), "");
    CostModelFacts model;
    model.name = "per_library";
    model.file = "cal/calibration.json";
    model.fitted = "2027-01-02T08:00:00.000Z";
    model.machine = "bench-host";
    model.terms = {"library:libSDL-1.2.so.0", "library:*"};
    model.weights = {2e-9, 10e-9};
    model.rms_percent = 30.4;
    model.worst_percent = 185.4;
    model.fixed_rms_percent = 50.6;
    model.fixed_worst_percent = 261.9;
    summary.context.counted->cost_model = model;
    SweepSummary read = round_trip(summary);
    ASSERT_TRUE(read.context.counted->cost_model);
    const CostModelFacts &back = *read.context.counted->cost_model;
    EXPECT_EQ(back.name, "per_library");
    EXPECT_EQ(back.file, model.file);
    EXPECT_EQ(back.fitted, model.fitted);
    EXPECT_EQ(back.machine, "bench-host");
    EXPECT_EQ(back.terms, model.terms);
    EXPECT_EQ(back.weights, model.weights);
    EXPECT_DOUBLE_EQ(back.rms_percent, 30.4);
    EXPECT_DOUBLE_EQ(back.fixed_worst_percent, 261.9);
    // 250 x 2 ns + 50 x 10 ns = 1 µs.
    EXPECT_EQ(cost_model_lines(read),
              "Native time a frame by the cost model per_library (fitted 2027-01-02T08:00:00.000Z on bench-host "
              "from cal/calibration.json; its leave-one-out error over the calibration's pairs of cells 30.4 % "
              "rms, 185.4 % at worst, the fixed formula's 50.6 % and 261.9 %):\n"
              "- cell 1 (" +
                  cell_key(summary.cells[0].cell) + "): 1.0 µs\n");

    nlohmann::json document = nlohmann::json::parse(summary_text(summary));
    document["context"]["counted"]["cost_model"]["weights"] = {1e-9};
    try {
        summary_from_text("s.json", document.dump());
        ADD_FAILURE() << "read";
    } catch (const Error &error) {
        EXPECT_NE(std::string(error.what()).find("has 1 values for 2 terms"), std::string::npos) << error.what();
    }
}

// A model with terms per depth prices a cell read back by the cell's own
// depth: the term of another depth counts nothing in it.
TEST(CountedCells, CostModelByCallAndDepthPricesByTheCellsDepth)
{
    SweepSummary summary = test_counted_sweep({300, 310, 290});
    summary.cells[0].counted.sdl_calls = {{"SDL_UpperBlit", "libSDL-1.2.so.0", 100, 200},
                                          {"SDL_PollEvent", "libSDL-1.2.so.0", 1, 100}};
    int depth = summary.cells[0].cell.depth;
    int other = depth == 8 ? 16 : 8;
    CostModelFacts model;
    model.name = "per_call_depth";
    model.terms = {"call:SDL_UpperBlit:libSDL-1.2.so.0@" + std::to_string(depth) + "bpp",
                   "call:SDL_UpperBlit:libSDL-1.2.so.0@" + std::to_string(other) + "bpp"};
    model.weights = {5e-9, 1e-6};
    summary.context.counted->cost_model = model;
    // 200 x 5 ns = 1 µs.
    std::string lines = cost_model_lines(round_trip(summary));
    EXPECT_NE(lines.find("): 1.0 µs\n"), std::string::npos) << lines;
    // A model of other depths only prices nothing here, and says so
    // rather than call the cell free.
    summary.context.counted->cost_model->terms.erase(summary.context.counted->cost_model->terms.begin());
    summary.context.counted->cost_model->weights.erase(summary.context.counted->cost_model->weights.begin());
    lines = cost_model_lines(round_trip(summary));
    EXPECT_NE(lines.find("): not priced, no term of the model counts in it"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("µs"), std::string::npos) << lines;
}

// The terminal's table and summary.md's lead with the counted measure.
TEST(CountedCells, TableLeadsWithTheCount)
{
    std::string table = markdown_table(round_trip(test_counted_sweep({2561700, 2561900, 2561500})));
    EXPECT_NE(table.find("| Median estimated cycles a frame | Min | Max |"), std::string::npos) << table;
    EXPECT_NE(table.find("| 2561700 | 2561500 | 2561900 | 0.0 | 200 | 3 | 0 |"), std::string::npos) << table;
    EXPECT_EQ(table.find("fps"), std::string::npos) << table;
    EXPECT_EQ(table.find("60.0"), std::string::npos) << table;
}

} // namespace
