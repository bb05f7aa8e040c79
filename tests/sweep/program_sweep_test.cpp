// spritebench-sweep with --program: a stand-in game that prints no report,
// in a working directory of its own, timed by the frame probe on every SDL
// runtime installed, and counted under callgrind; and a real Debian game
// where one is installed, timed and counted.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/files.h"
#include "sweep/run/frame_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

struct ProgramCase {
    const char *name;
    const char *mode;       // the game's: heeds the quit, or ignores it
    const char *frames;     // --frames, or nullptr for a timed run
    unsigned logged_frames; // what the probe's log holds, 0: any
    bool frame_times;       // kept; else the probe's log is the run's own
};

void PrintTo(const ProgramCase &c, std::ostream *out)
{
    *out << c.name;
}

class SweepProgram : public ::testing::TestWithParam<ProgramCase> {};

} // namespace

// Every run ok with its frame rate from the probe, on each runtime: fixed
// work ends whether or not the game answers the quit, with exactly its
// frames in the log; the game found its data file in its own directory and
// its audio on the dummy driver (it fails otherwise).
TEST_P(SweepProgram, IsTimedByTheProbeOnEveryRuntime)
{
    const ProgramCase &c = GetParam();
    TempDir dir;
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    std::vector<std::string> arguments = {
        "--program", std::string("game=@") + dir.file("game") + " " + PACED_GAME + " " + c.mode + " level.dat",
        "--runs",    "2",
        "--warmups", "0"};
    if (c.frame_times)
        arguments.push_back("--frame-times");
    if (c.frames)
        arguments.insert(arguments.end(), {"--frames", c.frames});
    else
        arguments.insert(arguments.end(), {"-t", "0.3"});
    Sweep sweep = run_sweep(dir, arguments, {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    bool compat = fs::exists("/usr/lib/" SPRITEBENCH_TEST_ARCHITECTURE "/sdl12-compat/libSDL-1.2.so.0");
    ASSERT_EQ(sweep.rows.size(), compat ? 4u : 2u) << "two runs of the one cell on each runtime";
    for (const CsvRow &row : sweep.rows) {
        SCOPED_TRACE(row.at("runtime"));
        EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
        if (!c.frame_times) {
            EXPECT_GT(std::stod(row.at("fps")), 0.0);
            continue;
        }
        sweep::FrameLog log = sweep::read_frame_log(
            dir.file("out/frame-times/run-000" + row.at("order") + ".sbf"));
        if (c.logged_frames) {
            EXPECT_EQ(log.frames, c.logged_frames);
        }
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.2f", sweep::frame_log_rate(log));
        EXPECT_EQ(row.at("fps"), rate);
    }
    EXPECT_EQ(sweep.summary.at("benchmarks").at(0).at("name"), "game");
    EXPECT_EQ(sweep.summary.at("benchmarks").at(0).at("path"), fs::absolute(PACED_GAME).string());
    EXPECT_FALSE(sweep.summary.at("context").contains("input"));
    EXPECT_FALSE(fs::exists(dir.file("game/events.log"))) << "no input was scripted";
}

INSTANTIATE_TEST_SUITE_P(Runs, SweepProgram,
                         ::testing::Values(ProgramCase{"fixed_work_heeded", "heeds", "12", 12, true},
                                           ProgramCase{"fixed_work_ignored", "ignores", "12", 12, true},
                                           ProgramCase{"fixed_work_not_kept", "ignores", "12", 0, false},
                                           ProgramCase{"timed", "heeds", nullptr, 0, true}));

// --input reaches the game's event poll right after the frames it names, a
// press or click there and its release after the next frame, on each
// runtime; the summary records the script as given.
TEST(SweepProgramInput, ReachesTheGameAfterTheFramesNamed)
{
    TempDir dir;
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    const std::string script = "3:key=RETURN,5:key=a,7:click=10x20";
    Sweep sweep = run_sweep(dir,
                            {"--program",
                             std::string("game=@") + dir.file("game") + " " + PACED_GAME + " heeds level.dat",
                             "--frames", "12", "--runs", "1", "--warmups", "0", "--input", script},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_FALSE(sweep.rows.empty());
    const std::string one_run = "after frame 3: key 13 down\n"
                                "after frame 4: key 13 up\n"
                                "after frame 5: key 97 down\n"
                                "after frame 6: key 97 up\n"
                                "after frame 7: button 1 at 10x20 down\n"
                                "after frame 8: button 1 at 10x20 up\n";
    std::string expected;
    for (const CsvRow &row : sweep.rows) {
        EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
        expected += one_run;
    }
    EXPECT_EQ(read_file(dir.file("game/events.log")), expected);
    EXPECT_EQ(sweep.summary.at("context").at("input"), script);
}

// Counted, the game does the same work in every run on each runtime,
// although it seeds itself from the time, its frames' work follows the
// clock, and its audio thread runs (and reads the clock) as the real time
// lets it: its clocks start from the moment the summary records, and the
// count is its main thread's. (Callgrind simulates one cache for all the
// threads, so the main thread's misses may still move with the others'
// work: the cell's flag says so.) The summary says how the program ran.
TEST(CountedProgram, RunsAgreeWithSeedsFromTheClockAndAThreadOnRealTime)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the tests are built with the sanitizers, which valgrind "
                        "cannot run";
    TempDir dir;
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    Sweep sweep = run_sweep(dir,
                            {"--program",
                             std::string("game=@") + dir.file("game") + " " + PACED_GAME + " heeds level.dat",
                             "--counted", "--warmup-frames", "3", "--frames", "60", "--runs", "2"},
                            {{"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    const nlohmann::json &counted = sweep.summary.at("context").at("counted");
    EXPECT_EQ(counted.at("clock_start"), 946684800);
    EXPECT_EQ(counted.at("threads"), "main");
    EXPECT_EQ(read_file(dir.file("game/clocks.log")),
              "time 946684800\ngettimeofday 946684800\nclock_gettime 946684800\n");
    ASSERT_FALSE(sweep.summary.at("cells").empty());
    for (const nlohmann::json &cell : sweep.summary.at("cells")) {
        SCOPED_TRACE(cell.at("runtime").get<std::string>());
        ASSERT_EQ(cell.at("status"), "ok") << cell.dump();
        const nlohmann::json &runs = cell.at("counted").at("runs");
        ASSERT_EQ(runs.size(), 2u);
        for (const char *measure : {"instructions", "data_reads", "data_writes"})
            EXPECT_EQ(runs.at(0).at(measure), runs.at(1).at(measure)) << measure;
    }
    const nlohmann::json &program = sweep.summary.at("benchmarks").at(0).at("program");
    EXPECT_EQ(program.at("arguments"), nlohmann::json::array({"heeds", "level.dat"}));
    EXPECT_EQ(program.at("directory"), dir.file("game"));
}

// A real SDL 1.2 game from Debian that draws through SDL in 2D and paces
// itself: fixed work ends it through its quit path on each runtime, its
// frames counted by the probe. Debian installs it set-group-ID, which keeps
// the probe out: the sweep runs a copy.
TEST(SweepProgramDebianGame, CircusLinuxIsTimedByTheProbe)
{
    const char *game = "/usr/games/circuslinux";
    if (!fs::exists(game))
        GTEST_SKIP() << "circuslinux is not installed (Debian package circuslinux)";
    TempDir dir;
    fs::copy_file(game, dir.file("circuslinux"));
    fs::permissions(dir.file("circuslinux"), fs::perms::set_gid | fs::perms::set_uid, fs::perm_options::remove);
    Sweep sweep = run_sweep(dir,
                            {"--program", "circus=" + dir.file("circuslinux"), "--frames", "40", "--runs", "1",
                             "--warmups", "0", "--frame-times"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", dir.path}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_FALSE(sweep.rows.empty());
    for (const CsvRow &row : sweep.rows) {
        SCOPED_TRACE(row.at("runtime"));
        EXPECT_EQ(row.at("status"), "ok") << row.at("reason");
        EXPECT_EQ(row.at("exit_status"), "0") << "it ended through its quit path";
        EXPECT_EQ(sweep::read_frame_log(dir.file("out/frame-times/run-000" + row.at("order") + ".sbf")).frames,
                  40u);
    }
}

// Counted, the game's two runs agree on each runtime: its main thread's
// instructions, data reads and data writes are the same, however the
// runtime's background threads went (sdl12-compat's follow the real time).
// A warm-up run first leaves its settings file in HOME, which it reads.
TEST(CountedDebianGame, CircusLinuxRunsAgreeOnEveryRuntime)
{
    const char *game = "/usr/games/circuslinux";
    if (!fs::exists(game) || !sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "circuslinux (Debian package circuslinux) or valgrind is not installed, or the tests are "
                        "built with the sanitizers";
    TempDir dir;
    fs::copy_file(game, dir.file("circuslinux"));
    fs::permissions(dir.file("circuslinux"), fs::perms::set_gid | fs::perms::set_uid, fs::perm_options::remove);
    Sweep sweep = run_sweep(dir,
                            {"--program", "circus=" + dir.file("circuslinux"), "--counted", "--warmup-frames",
                             "50", "--frames", "10", "--runs", "2", "--warmups", "1"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", dir.path}});
    ASSERT_EQ(sweep.process.exit_status, 0) << sweep.process.err;
    ASSERT_FALSE(sweep.summary.at("cells").empty());
    for (const nlohmann::json &cell : sweep.summary.at("cells")) {
        SCOPED_TRACE(cell.at("runtime").get<std::string>());
        ASSERT_EQ(cell.at("status"), "ok") << cell.dump();
        const nlohmann::json &runs = cell.at("counted").at("runs");
        ASSERT_EQ(runs.size(), 2u);
        for (const char *measure : {"instructions", "data_reads", "data_writes"})
            EXPECT_EQ(runs.at(0).at(measure), runs.at(1).at(measure)) << measure;
        EXPECT_EQ(cell.at("counted").at("program"), "circuslinux");
    }
}
