// Shards and merge: four shards of a counted sweep run through GNU parallel
// and merged give the cells, order and counts of one unsharded sweep; and
// shards that do not belong together are refused in one line.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/files.h"
#include "tests/support/sweep_support.h"

// Valgrind cannot run a program built with the address sanitizer.

namespace fs = std::filesystem;

namespace {

// Puts the subcommand before the caller's arguments, so callers pass the shard directories and -o
// themselves. It checks nothing and hands back status and output, because some tests expect a
// status of 1 or 2.
ProgramRun merge(const TempDir &dir, std::vector<std::string> arguments)
{
    std::vector<std::string> argv = {SWEEP_EXECUTABLE, "merge"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {}, dir.path);
}

nlohmann::json summary_of(const std::string &dir)
{
    return nlohmann::json::parse(sweep::read_file(dir + "/summary.json"));
}

std::vector<std::string> keys_of(const nlohmann::json &summary)
{
    std::vector<std::string> keys;
    for (const nlohmann::json &cell : summary.at("cells"))
        keys.push_back(cell.at("key").get<std::string>());
    return keys;
}

} // namespace

TEST(Merge, FourShardsThroughParallelGiveTheUnshardedSweep)
{
    if (!sweep::on_path("valgrind") || !sweep::on_path("parallel") || sanitized_build)
        GTEST_SKIP() << "valgrind or GNU parallel is not installed, or the benchmark is built with the sanitizers";
    TempDir dir;
    // Two -d values times two -n values make 4 cells, one for each of the four shards. The sharded
    // and the whole sweep share this list, so only the options added for the shards tell them
    // apart.
    std::vector<std::string> plan = {"--counted", "-d",      "8,16",       "-n",          "10,100",
                                     "-s",        "64x48",   "--frames",   "2",           "-r",
                                     "system",    "--image", SPRITE_IMAGE, "--benchmark", BENCHMARK_EXECUTABLE};
    std::vector<std::string> shards = {"parallel", "--will-cite", SWEEP_EXECUTABLE};
    shards.insert(shards.end(), plan.begin(), plan.end());
    // parallel puts each argument after ::: in place of {}, so 3 gives --shard 3/4 and -o shard-3.
    // Standing after the program's name, --jobs 1 goes to the sweep and does not limit how many
    // shards parallel runs at once.
    shards.insert(shards.end(),
                  {"--jobs", "1", "--shard", "{}/4", "-o", dir.file("shard-{}"), ":::", "1", "2", "3", "4"});
    ProgramRun parallel = run_process(shards, {{"SDL_VIDEODRIVER", "dummy"}}, dir.path);
    // GNU parallel exits with a non-zero status when a job fails, so 0 here speaks for all four
    // shards.
    ASSERT_EQ(parallel.exit_status, 0) << parallel.out << parallel.err;
    for (int shard = 1; shard <= 4; ++shard)
        EXPECT_EQ(summary_of(dir.file("shard-" + std::to_string(shard))).at("cells").size(), 1u) << shard;

    // The shards are given as 3, 1, 4, 2, so a merge that just joined them in argument order would
    // fail the comparison of keys below.
    ProgramRun merged = merge(dir, {dir.file("shard-3"), dir.file("shard-1"), dir.file("shard-4"),
                                    dir.file("shard-2"), "-o", dir.file("merged")});
    ASSERT_EQ(merged.exit_status, 0) << merged.out << merged.err;
    Sweep whole = run_sweep(dir, plan, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(whole.process.exit_status, 0) << whole.process.err;

    nlohmann::json joined = summary_of(dir.file("merged"));
    EXPECT_EQ(keys_of(joined), keys_of(whole.summary)) << "the plan's cells in the plan's order";
    EXPECT_EQ(joined.at("context").at("shard").at("count"), 1);
    // Cells are paired by index, which means something only because the keys were compared above.
    // Instruction counts must match exactly, without the tolerance that times would need.
    for (size_t i = 0; i < joined.at("cells").size(); ++i) {
        const nlohmann::json &cell = joined.at("cells")[i];
        EXPECT_EQ(cell.at("counted").at("instructions"),
                  whole.summary.at("cells")[i].at("counted").at("instructions"))
            << cell.at("key");
        EXPECT_EQ(cell.at("sdl_calls"), whole.summary.at("cells")[i].at("sdl_calls")) << cell.at("key");
        for (const nlohmann::json &file : cell.at("counted").at("files"))
            EXPECT_TRUE(fs::exists(dir.file("merged/" + file.get<std::string>()))) << file;
    }
    const char *const calls_heading = "SDL calls, as shares of a frame's estimated cycles:\n";
    std::size_t calls = whole.process.out.find(calls_heading);
    ASSERT_NE(calls, std::string::npos) << whole.process.out;
    // The length is the distance from the heading to the next blank line, so the whole block is
    // compared, line order included. Without a blank line substr takes the rest of the output.
    std::string lines = whole.process.out.substr(calls, whole.process.out.find("\n\n", calls) - calls);
    EXPECT_NE(merged.out.find(lines), std::string::npos)
        << "the terminal says what the whole sweep's did: " << merged.out;
    std::vector<CsvRow> rows = read_csv(dir.file("merged/runs.csv"));
    ASSERT_EQ(rows.size(), 8u);
    // A multiset keeps repeats, so the comparison below proves that each of the 4 cells has
    // exactly two rows; a set would hide a missing one.
    std::multiset<std::string> numbers;
    for (const CsvRow &row : rows) {
        numbers.insert(row.at("cell"));
        // The cell column counts from 1: a row saying 3 is checked against cells[2]. Rows numbered
        // within their own one-cell shard would all say 1 and fail here or at the multiset below.
        EXPECT_EQ(joined.at("cells")[std::stoul(row.at("cell")) - 1].at("depth").get<int>(),
                  std::stoi(row.at("depth")));
    }
    EXPECT_EQ(numbers, (std::multiset<std::string>{"1", "1", "2", "2", "3", "3", "4", "4"}));
    EXPECT_TRUE(fs::exists(dir.file("merged/report.html")));
    EXPECT_TRUE(fs::exists(dir.file("merged/summary.md")));
}

// A CI matrix wider than the plan: the shards beyond it hold no cell, say
// so and exit 0 with an empty result, which merge joins with the others
// into the whole plan.
TEST(Merge, ShardsBeyondThePlanAreEmptyAndJoin)
{
    TempDir dir;
    std::string fake = fake_with_image(dir);
    std::vector<std::string> inputs;
    size_t cells = 0, empty = 0;
    for (int shard = 1; shard <= 4; ++shard) {
        inputs.push_back(dir.file("shard-" + std::to_string(shard)));
        ProgramRun run = run_process({SWEEP_EXECUTABLE, "--benchmark", fake, "-d", "8,16", "-n", "10", "-r",
                                      "system", "-t", shortest_run, "--runs", "1", "--warmups", "0", "--shard",
                                      std::to_string(shard) + "/4", "-o", inputs.back()},
                                     {{"FAKE_LOG", dir.file("log")}}, dir.path);
        EXPECT_EQ(run.exit_status, 0) << shard << ": " << run.err;
        size_t held = summary_of(inputs.back()).at("cells").size();
        cells += held;
        empty += held == 0 ? 1 : 0;
        // Comparing two booleans checks both directions: an empty shard must print the message and
        // a shard with a cell must not.
        EXPECT_EQ(run.err.find("shard " + std::to_string(shard) + "/4 holds no cell") != std::string::npos,
                  held == 0)
            << run.err;
    }
    EXPECT_EQ(cells, 2u);
    EXPECT_EQ(empty, 2u);
    std::vector<std::string> arguments = inputs;
    arguments.insert(arguments.end(), {"-o", dir.file("merged")});
    ProgramRun merged = merge(dir, arguments);
    EXPECT_EQ(merged.exit_status, 0) << merged.err;
    EXPECT_EQ(merged.err.find("in no shard"), std::string::npos) << merged.err;
    // The order is that of -d 8,16. Sorting the keys as text would put 16bpp before 8bpp and fail.
    EXPECT_EQ(keys_of(summary_of(dir.file("merged"))),
              (std::vector<std::string>{"system dummy 640x480 8bpp none 10",
                                        "system dummy 640x480 16bpp none 10"}));
}

// Wall-clock shards of the fake benchmark, then broken in one way each.
class MergeRefusal : public testing::Test {
protected:
    // Runs before each test, in a new fixture with its own directory, so a shard rewritten by one
    // test does not reach the next. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        fake = fake_with_image(dir);
        for (const char *shard : {"1", "2"}) {
            std::vector<std::string> argv = {SWEEP_EXECUTABLE,
                                             "--benchmark",
                                             fake,
                                             "-d",
                                             "8,16",
                                             "-n",
                                             "10",
                                             "-r",
                                             "system",
                                             "-t",
                                             shortest_run,
                                             "--runs",
                                             "1",
                                             "--warmups",
                                             "0",
                                             "--shard",
                                             std::string(shard) + "/2",
                                             "-o",
                                             dir.file(std::string("shard-") + shard)};
            ASSERT_EQ(run_process(argv, {{"FAKE_LOG", dir.file("log")}}, dir.path).exit_status, 0);
        }
    }
    void rewrite(const std::string &shard, const std::function<void(nlohmann::json &)> &change)
    {
        nlohmann::json summary = summary_of(dir.file(shard));
        change(summary);
        sweep::write_file_atomically(dir.file(shard + "/summary.json"), summary.dump());
    }
    TempDir dir;
    std::string fake;
};

TEST_F(MergeRefusal, ShardsThatDoNotBelongTogether)
{
    struct Case {
        // Also names the output directory of this case's merge, so it must differ between cases:
        // the check for an absent summary.json looks there.
        const char *name;
        std::function<void(nlohmann::json &)> change;
        const char *message;
    };
    // Each change leaves the rest of shard-2 as it was, so one rule is broken at a time: same_cell
    // keeps its shard index 2 but takes over shard-1's cells, while same_shard keeps its cell but
    // claims index 1.
    std::vector<Case> cases = {
        {"other_benchmark", [](nlohmann::json &s) { s.at("benchmarks")[0].at("sha256") = std::string(64, 'a'); },
         "different plans: benchmarks"},
        {"other_runs", [](nlohmann::json &s) { s.at("context").at("runs") = 5; },
         "different plans: runs per cell"},
        {"other_environment",
         [](nlohmann::json &s) {
             // operator[] creates the key when the context has none, where at() would throw. The
             // other changes look their keys up with at(), so a renamed key fails the test instead
             // of adding an unread one.
             s.at("context")["environment"] = {{"MORE", "3"}};
         },
         "different plans: environment (--env) none against MORE=3"},
        {"same_cell", [this](nlohmann::json &s) { s.at("cells") = summary_of(dir.file("shard-1")).at("cells"); },
         "a cell belongs to one shard"},
        {"same_shard", [](nlohmann::json &s) { s.at("context").at("shard").at("index") = 1; }, "given twice"},
    };
    std::string original = sweep::read_file(dir.file("shard-2/summary.json"));
    for (const Case &c : cases) {
        rewrite("shard-2", c.change);
        ProgramRun run = merge(dir, {dir.file("shard-1"), dir.file("shard-2"), "-o", dir.file(c.name)});
        EXPECT_EQ(run.exit_status, 2) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(lines_of(run.err).size(), 1u) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir.file(std::string(c.name) + "/summary.json"))) << c.name;
        // Without putting the saved bytes back the changes would pile up: other_runs would still
        // carry the foreign hash of other_benchmark and could be refused for that instead.
        sweep::write_file_atomically(dir.file("shard-2/summary.json"), original);
    }
}

// Wall-clock shards of different machines merge, with a warning that
// their frame rates compare only within a shard; a missing shard is said
// and makes the status 1.
TEST_F(MergeRefusal, MachinesThatDifferAndMissingShardsAreSaid)
{
    rewrite("shard-2", [](nlohmann::json &s) { s.at("context").at("hostname") = "elsewhere"; });
    ProgramRun run = merge(dir, {dir.file("shard-1"), dir.file("shard-2"), "-o", dir.file("merged")});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("ran on 2 machines"), std::string::npos) << run.err;
    nlohmann::json joined = summary_of(dir.file("merged"));
    EXPECT_EQ(joined.at("cells").size(), 2u);
    // The warning must also be kept in the merged summary, not only printed. dump() turns the
    // array into one text, so the warning's position in it does not matter.
    std::string warnings = joined.at("context").at("warnings").dump();
    EXPECT_NE(warnings.find("ran on 2 machines"), std::string::npos) << warnings;

    // Passes only shard-1, which holds one of the two cells. The total of 2 in the message has to
    // come from what that shard records of the plan, as shard-2 is not given.
    ProgramRun half = merge(dir, {dir.file("shard-1"), "-o", dir.file("half")});
    EXPECT_EQ(half.exit_status, 1) << half.err;
    EXPECT_NE(half.err.find("1 of the plan's 2 cells are in no shard given"), std::string::npos) << half.err;
}
