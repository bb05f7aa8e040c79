// The cells of a matrix, the benchmark arguments for a cell and the order
// of the runs.
#include "sweep/plan/matrix.h"

#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "sweep/model/values.h"
#include "sweep/plan/schedule.h"

using namespace sweep;

// Checks how a benchmark matrix turns into runs: axis values are combined into cells, a cell gives
// a key and an argument list, and the schedule puts the cells in running order. A scheduled run
// names its cell by position in the cell list, so costs and pairing groups are vectors in that
// same order. Schedules are drawn from fixed seeds, which makes the expected orders repeatable.
TEST(BuildCells, EveryCombinationOnceWithRepeatsIgnored)
{
    MatrixAxes axes;
    axes.of(AxisId::runtime) = {"system", "compat"};
    axes.of(AxisId::driver) = {"dummy"};
    axes.of(AxisId::size) = {"640x480", "640x480", "800x600"};
    // The second "8" comes after "16", yet the last cell below is still 16bpp: a repeat is dropped
    // and the first occurrence keeps its place.
    axes.of(AxisId::depth) = {"8", "16", "8"};
    axes.of(AxisId::flags) = {"none", "flip+hw"};
    axes.of(AxisId::sprites) = {"10", "100"};
    std::vector<Cell> cells = build_cells(axes);
    // One factor per axis with two distinct values, which are runtime, size, depth, flags and
    // sprites; the single driver adds nothing, so 32 cells.
    ASSERT_EQ(cells.size(), 2u * 2u * 2u * 2u * 2u);
    std::set<std::string> keys;
    for (const Cell &cell : cells)
        keys.insert(cell_key(cell));
    EXPECT_EQ(keys.size(), cells.size());
    // The first cell takes the first value of each axis and the last cell the last one. The flags
    // given as "flip+hw" show up in the key in their canonical order, "hw+flip".
    EXPECT_EQ(cell_key(cells.front()), "system dummy 640x480 8bpp none 10");
    EXPECT_EQ(cell_key(cells.back()), "compat dummy 800x600 16bpp hw+flip 100");
}

// The set-up's names stand for the values of each axis it resolves, by
// how the axis reaches a run; an axis given as arguments, or one the set-up
// named nothing for, keeps its values as given.
TEST(ResolvedAxes, EachAxisTheSetUpResolvesTakesItsNames)
{
    MatrixAxes given;
    given.of(AxisId::benchmark) = {"/bin/a", "b=/bin/b"};
    given.of(AxisId::image) = {"one.bmp"};
    given.of(AxisId::runtime) = {"system", "/opt/compat"};
    given.of(AxisId::driver) = {"dummy"};
    given.of(AxisId::depth) = {"8", "16"};
    // The empty list for the image must leave "one.bmp" alone, and the "32" given for arguments
    // must reach neither the driver nor the depths, which are passed to the benchmark as
    // arguments.
    ResolvedNames resolved = {{Reaches::executable, {"a", "b"}},
                              {Reaches::sprite_image, {}},
                              {Reaches::library_path, {"system", "compat"}},
                              {Reaches::arguments, {"32"}}};
    MatrixAxes axes = resolved_axes(given, resolved);
    EXPECT_EQ(axes.of(AxisId::benchmark), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(axes.of(AxisId::image), (std::vector<std::string>{"one.bmp"}));
    EXPECT_EQ(axes.of(AxisId::runtime), (std::vector<std::string>{"system", "compat"}));
    EXPECT_EQ(axes.of(AxisId::driver), (std::vector<std::string>{"dummy"}));
    EXPECT_EQ(axes.of(AxisId::depth), (std::vector<std::string>{"8", "16"}));
}

struct FlagCase {
    const char *text;
    bool valid;
    unsigned flags;
};

TEST(FlagSets, ParsedAndNamedCanonically)
{
    // An empty text means no flags, like "none", and a leading '-' is accepted. An empty word
    // after a '+' or one unknown word refuses the whole set, even when the other words are good.
    const FlagCase cases[] = {
        {"none", true, 0},
        {"", true, 0},
        {"hw", true, flag_hw},
        {"flip+hw", true, flag_hw | flag_flip},
        {"-fast+-fullscreen", true, flag_fast | flag_fullscreen},
        {"hw+", false, 0},
        {"turbo", false, 0},
        {"hw+turbo", false, 0},
    };
    for (const FlagCase &c : cases) {
        std::optional<unsigned> flags = parse_flag_set(c.text);
        EXPECT_EQ(flags.has_value(), c.valid) << c.text;
        // A failed EXPECT above does not leave the loop, so the optional is tested again before it
        // is read.
        if (c.valid && flags) {
            EXPECT_EQ(*flags, c.flags) << c.text;
        }
    }
    // The bits carry no order, so the name must bring its own: hw before flip, whichever way the
    // set was typed.
    EXPECT_EQ(flag_set_name(flag_flip | flag_hw), "hw+flip");
    EXPECT_EQ(flag_set_name(0), "none");
}

TEST(ScreenSizes, ParsedWithinTheirRange)
{
    std::optional<ScreenSize> size = parse_screen_size("800x600");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 800);
    EXPECT_EQ(size->height, 600);
    // Zero, negative or absent numbers, a third number and a size out of range each give an empty
    // result, not a clamped size.
    for (const char *bad : {"0x480", "640x0", "640", "640x", "x480", "-640x480", "640x480x8", "20000x10"})
        EXPECT_FALSE(parse_screen_size(bad)) << bad;
}

// The benchmark reads its arguments from the last one back, and "-fast"
// uses the size and depth read before it: these must follow the flags.
TEST(BenchmarkArguments, FlagsBeforeGeometryAndCountLast)
{
    // The runtime and driver of the cell have no place in the expected list; they reach a run by
    // other means than these arguments. The flags come out as -hw, -fast although they are
    // combined here the other way round.
    Cell cell{"system", "dummy", 800, 600, 16, flag_fast | flag_hw, 250};
    EXPECT_EQ(benchmark_arguments(cell),
              (std::vector<std::string>{"-hw", "-fast", "-width", "800", "-height", "600", "-bpp", "16", "250"}));
}

TEST(Schedule, RoundsHoldEveryCellOnceAndWarmupsComeFirst)
{
    const int cells = 5;
    // One warm-up round and four measured rounds of five cells make 25 runs, laid out round after
    // round, so round r fills positions 5r to 5r + 4.
    std::vector<ScheduledRun> schedule = make_schedule(cells, 1, 4, false, 7);
    ASSERT_EQ(schedule.size(), 25u);
    for (size_t round = 0; round < 5; ++round) {
        std::set<int> seen;
        std::map<int, int> index;
        for (size_t i = round * cells; i < (round + 1) * cells; ++i) {
            seen.insert(schedule[i].cell);
            EXPECT_EQ(schedule[i].warmup, round == 0);
            // Warm-ups and measured runs are numbered separately: round 0 has index 0 as a warm-up
            // and round 1 has index 0 again as the first measured run. Only the warmup flag tells
            // the two apart.
            EXPECT_EQ(schedule[i].index, round == 0 ? 0 : static_cast<int>(round) - 1);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(cells));
    }
}

TEST(Schedule, SeedDecidesTheOrder)
{
    auto order = [](std::uint64_t seed) {
        std::vector<int> cells;
        // Nine rounds of eight cells without warm-ups: 72 numbers, of which the first eight are
        // round one and the next eight round two.
        for (const ScheduledRun &run : make_schedule(8, 0, 9, false, seed))
            cells.push_back(run.cell);
        return cells;
    };
    EXPECT_EQ(order(42), order(42));
    EXPECT_NE(order(42), order(43));
    // Each round is shuffled anew, not one order repeated.
    std::vector<int> cells = order(42);
    EXPECT_NE(std::vector<int>(cells.begin(), cells.begin() + 8),
              std::vector<int>(cells.begin() + 8, cells.begin() + 16));
}

// Counted sweeps run the longest first, so that the runs side by side end
// together; each cell's runs keep their order, warm-ups first.
TEST(Schedule, LongestFirstByTheEstimateEachCellInItsOrder)
{
    std::vector<Cell> cells = {{"system", "dummy", 640, 480, 8, 0, 100},
                               {"system", "dummy", 640, 480, 32, 0, 10000},
                               {"compat", "dummy", 640, 480, 8, 0, 10000},
                               {"system", "dummy", 640, 480, 32, 0, 1000}};
    // Filled in cell order, so costs[n] belongs to the cell that the schedule calls n.
    std::vector<double> costs;
    for (const Cell &cell : cells)
        costs.push_back(estimated_run_cost(cell));
    std::vector<ScheduledRun> schedule = longest_first(make_schedule(4, 1, 3, false, 7), costs);
    // Both cells of 10000 sprites lead, then 1000, then 100. Cell 3 has 32 bpp but its fewer
    // sprites still put it behind cell 2 at 8 bpp.
    const int longest_first_cells[] = {1, 2, 3, 0};
    ASSERT_EQ(schedule.size(), 16u);
    // Each cell fills four places in a row: i / 4 is its rank and i % 4 the run within it. At i =
    // 6 the rank is 1, so cell 2, and the run is 2, so measured run 1.
    for (size_t i = 0; i < schedule.size(); ++i) {
        EXPECT_EQ(schedule[i].cell, longest_first_cells[i / 4]) << i;
        EXPECT_EQ(schedule[i].warmup, i % 4 == 0) << i;
        EXPECT_EQ(schedule[i].index, i % 4 == 0 ? 0 : static_cast<int>(i % 4) - 1) << i;
    }
}

TEST(Schedule, SequentialRunsCellAfterCell)
{
    // With the sequential argument true there are no rounds: cell 0 has its warm-up and both
    // measured runs before cell 1 begins.
    std::vector<ScheduledRun> schedule = make_schedule(2, 1, 2, true, 0);
    ASSERT_EQ(schedule.size(), 6u);
    const int cells[] = {0, 0, 0, 1, 1, 1};
    const bool warmups[] = {true, false, false, true, false, false};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(schedule[i].cell, cells[i]);
        EXPECT_EQ(schedule[i].warmup, warmups[i]);
    }
}

TEST(BenchmarkAxis, NamesLeadTheKeysOnlyWhenThereAreSeveral)
{
    MatrixAxes axes;
    axes.of(AxisId::runtime) = {"system", "compat"};
    axes.of(AxisId::driver) = {"dummy"};
    axes.of(AxisId::size) = {"640x480"};
    axes.of(AxisId::depth) = {"8"};
    axes.of(AxisId::flags) = {"none"};
    axes.of(AxisId::sprites) = {"10", "100"};
    axes.of(AxisId::benchmark) = {"only"};
    // A lone benchmark tells no cells apart, so its name "only" stays out of the key.
    EXPECT_EQ(cell_key(build_cells(axes).front()), "system dummy 640x480 8bpp none 10");

    axes.of(AxisId::benchmark) = {"old", "new"};
    // Sprites vary fastest in the list, so neighbouring cells alternate between 10 and 100. That
    // is why the pairing groups below read 0, 1, 0, 1 across all benchmarks and runtimes.
    std::vector<Cell> cells = build_cells(axes);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cell_key(cells.front()), "old system dummy 640x480 8bpp none 10");
    EXPECT_EQ(cell_key(cells.back()), "new compat dummy 640x480 8bpp none 100");
    // The second argument is a mask of the axes to leave out of the key. Cells that differ only in
    // those axes then get the same text.
    EXPECT_EQ(configuration_key(cells.back(), axis_bit(AxisId::benchmark)), "compat dummy 640x480 8bpp none 100");
    EXPECT_EQ(configuration_key(cells.back(), axis_bit(AxisId::runtime)), "new dummy 640x480 8bpp none 100");
    // Cells differing only in benchmark or runtime share a group.
    EXPECT_EQ(pairing_groups(cells), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
}

// Several images are an axis like several benchmarks: named in the keys
// after the benchmark, and paired, so their cells run back to back.
TEST(ImageAxis, NamedAfterTheBenchmarkOnlyWhenThereAreSeveralAndPaired)
{
    MatrixAxes axes;
    axes.of(AxisId::runtime) = {"system"};
    axes.of(AxisId::driver) = {"dummy"};
    axes.of(AxisId::size) = {"640x480"};
    axes.of(AxisId::depth) = {"8", "16"};
    axes.of(AxisId::flags) = {"none"};
    axes.of(AxisId::sprites) = {"10"};
    axes.of(AxisId::image) = {"ball-32"};
    EXPECT_EQ(cell_key(build_cells(axes).back()), "system dummy 640x480 16bpp none 10");

    // Two benchmarks, two images and two depths give eight cells. Depth varies fastest here, so
    // the groups below alternate with it.
    axes.of(AxisId::image) = {"ball-32", "ball-128"};
    axes.of(AxisId::benchmark) = {"old", "new"};
    std::vector<Cell> cells = build_cells(axes);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cell_key(cells.front()), "old ball-32 system dummy 640x480 8bpp none 10");
    EXPECT_EQ(cell_key(cells.back()), "new ball-128 system dummy 640x480 16bpp none 10");
    EXPECT_EQ(configuration_key(cells.back(), axis_bit(AxisId::image)), "new system dummy 640x480 16bpp none 10");
    // Depths split the groups; benchmarks and images do not.
    EXPECT_EQ(pairing_groups(cells), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(Schedule, PairedCellsRunBackToBackInAnOrderDrawnEachRound)
{
    // Three pairs by cell number: 0 with 2, 1 with 3, and 4 with 5. The first two are not
    // neighbours in the list, so the schedule has to bring them together.
    const std::vector<int> groups = {0, 1, 0, 1, 2, 2};
    std::vector<ScheduledRun> schedule = make_schedule(groups, 1, 20, false, 11);
    ASSERT_EQ(schedule.size(), 6u * 21u);
    // Collects the distinct orders in which cells 0 and 2 ran. Only {0, 2} and {2, 0} are
    // possible, and 21 rounds give both a chance to turn up.
    std::set<std::vector<int>> orders_of_group_0;
    for (size_t round = 0; round < 21; ++round) {
        std::vector<int> cells;
        for (size_t i = round * 6; i < (round + 1) * 6; ++i) {
            cells.push_back(schedule[i].cell);
            EXPECT_EQ(schedule[i].index, round == 0 ? 0 : static_cast<int>(round) - 1);
        }
        EXPECT_EQ(std::set<int>(cells.begin(), cells.end()).size(), 6u);
        // Each group has two cells, so a round splits into positions 0-1, 2-3 and 4-5, and each
        // such couple must come from one group.
        for (size_t i = 0; i < 6; i += 2)
            EXPECT_EQ(groups[static_cast<size_t>(cells[i])], groups[static_cast<size_t>(cells[i + 1])])
                << "round " << round;
        for (size_t i = 0; i < 6; i += 2)
            if (groups[static_cast<size_t>(cells[i])] == 0)
                orders_of_group_0.insert({cells[i], cells[i + 1]});
    }
    EXPECT_EQ(orders_of_group_0.size(), 2u); // both orders of the pair occur
    // Each cell a group of its own: the schedule of the plain interleaving.
    std::vector<ScheduledRun> single = make_schedule(std::vector<int>{0, 1, 2, 3}, 0, 5, false, 3);
    // Both schedules use seed 3, so equal orders show that groups of one cell draw the same
    // shuffle as a plain count of cells.
    std::vector<ScheduledRun> plain = make_schedule(4, 0, 5, false, 3);
    ASSERT_EQ(single.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(single[i].cell, plain[i].cell);
}
