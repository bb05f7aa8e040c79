// Nothing a sweep starts outlives it: not a benchmark's setsid grandchild,
// not the benchmark or Xvfb when the sweep is killed, not a run directory;
// a SIGTERM at once ends a run; the xvfb driver's server starts and stops.
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/process/process.h"
#include "sweep/process/xvfb.h"
#include "sweep/run/run_directory.h"
#include "sweep/run/runner.h"
#include "tests/support/process_support.h"

namespace fs = std::filesystem;

namespace {

const char *const report = "report() {\n"
                           "    printf 'Screen is at 8 bits per pixel\\nScreen is in system memory\\n"
                           "Sprite is in system memory\\n8000.00 frames per second\\n' > stdout.txt\n"
                           "}\n";

/*
 * A benchmark script with an image beside it, reporting 8000 fps on
 * SIGTERM. The trap only notes the SIGTERM, so that the body always runs to
 * its end, however early the signal comes on a loaded machine.
 */
std::string fake_benchmark(const TempDir &dir, const std::string &body)
{
    fs::create_directories(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    return write_script(dir.file("bench/spritebench"),
                        std::string(report) + "stop=\ntrap 'stop=1' TERM\n" + body +
                            "[ -n \"$stop\" ] || echo 'Screen is at 8 bits per pixel' > stdout.txt\n"
                            "while [ -z \"$stop\" ]; do sleep 0.02; done\nreport\n");
}

std::vector<std::string> run_directories_in(const std::string &dir)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dir, error))
        if (entry.path().filename().string().rfind("spritebench-sweep-run-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Xvfb, xdotool: skipped where missing, unless the display must be tested.
bool skip_without_x(std::string *missing)
{
    for (const char *tool : {"Xvfb", "xdotool"})
        if (!sweep::on_path(tool)) {
            *missing = tool;
            return true;
        }
    return false;
}

#define REQUIRE_X() \
    do { \
        std::string missing; \
        if (skip_without_x(&missing)) { \
            if (getenv("SPRITEBENCH_REQUIRE_DISPLAY")) \
                FAIL() << missing << " is missing"; \
            GTEST_SKIP() << missing << " is not installed"; \
        } \
    } while (false)

// "800 600": the size of the display's screen, as a client sees it.
std::string screen_size(const std::string &display)
{
    sweep::Launch launch;
    launch.program = "xdotool";
    launch.arguments = {"getdisplaygeometry"};
    launch.set_environment = {{"DISPLAY", display}};
    launch.out = sweep::Output::capture;
    sweep::Process info(launch);
    info.wait_for(30);
    info.stop(0);
    return info.out();
}

volatile std::sig_atomic_t caught_terms = 0;

void note_term(int)
{
    caught_terms = caught_terms + 1;
}

} // namespace

// --- Grandchildren ---------------------------------------------------------

/*
 * Each run's benchmark leaves a setsid grandchild behind. Each start
 * notes whether the previous run's grandchild is still there.
 */
TEST(SweepLifetime, ASetsidGrandchildDoesNotOutliveItsRun)
{
    TempDir dir;
    std::string fake = fake_benchmark(dir, R"sh(
[ -s "$GRANDCHILDREN" ] && kill -0 "$(tail -n 1 "$GRANDCHILDREN")" 2>/dev/null && echo alive >> "$SURVIVORS"
setsid sh -c 'echo $$ >> "$GRANDCHILDREN"; exec sleep 30' &
while [ ! -s "$GRANDCHILDREN" ]; do sleep 0.01; done
)sh");
    ProgramRun sweep = run_process({SWEEP_EXECUTABLE, "--benchmark", fake, "-d", "8", "-n", "10", "-r", "system",
                                    "-t", shortest_run, "--runs", "3", "--warmups", "0", "-o", dir.file("out")},
                                   {{"GRANDCHILDREN", dir.file("grandchildren")},
                                    {"SURVIVORS", dir.file("survivors")}},
                                   dir.path);
    EXPECT_EQ(describe(sweep), "exit 0") << sweep.err;

    std::vector<std::string> grandchildren = lines_of(read_file(dir.file("grandchildren")));
    EXPECT_EQ(grandchildren.size(), 3u);
    for (const std::string &line : grandchildren) {
        pid_t grandchild = static_cast<pid_t>(std::stol(line));
        EXPECT_FALSE(alive(grandchild)) << "grandchild " << grandchild << " outlived the sweep";
        if (alive(grandchild))
            kill(grandchild, SIGKILL);
    }
    EXPECT_FALSE(file_exists(dir.file("survivors"))) << "a grandchild outlived its run";
}

// --- A killed sweep --------------------------------------------------------

/*
 * SIGKILL of the sweep in the middle of a run, with Xvfb up where it is
 * installed: every process below the sweep goes with it, but for the
 * benchmark's setsid grandchild, which nothing tells. The run directory
 * stays; the next sweep removes it and ends the grandchild working there.
 */
TEST(SweepLifetime, SigkillOfTheSweepLeavesNoProcessAndTheNextSweepRemovesItsRunDirectory)
{
    TempDir dir;
    fs::create_directory(dir.file("tmp"));
    std::string missing;
    std::string drivers = skip_without_x(&missing) ? "dummy" : "xvfb";
    std::string fake = fake_benchmark(dir, R"sh(
setsid sh -c 'echo $$ > "$GRANDCHILD_PID"; exec sleep 60' &
while [ ! -s "$GRANDCHILD_PID" ]; do sleep 0.01; done
echo $$ > "$BENCHMARK_PID"
)sh");

    ProgramLaunch launch;
    launch.program = SWEEP_EXECUTABLE;
    launch.arguments = {
        SWEEP_EXECUTABLE, "--benchmark", fake, "--drivers", drivers, "-d",        "8", "-n", "10",           "-r",
        "system",         "-t",          "60", "--runs",    "1",     "--warmups", "0", "-o", dir.file("out")};
    launch.directory = dir.path;
    launch.environment = {{"TMPDIR", dir.file("tmp")},
                          {"BENCHMARK_PID", dir.file("benchmark.pid")},
                          {"GRANDCHILD_PID", dir.file("grandchild.pid")}};
    RunningProgram sweep = start_program(launch);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_file(dir.file("benchmark.pid")).empty() && still_running(sweep) &&
           std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    ASSERT_FALSE(read_file(dir.file("benchmark.pid")).empty()) << "the benchmark did not start";

    pid_t grandchild = static_cast<pid_t>(std::stol(read_file(dir.file("grandchild.pid"))));
    std::vector<pid_t> below;
    for (pid_t process : descendants(sweep.pid))
        if (process != grandchild)
            below.push_back(process);
    EXPECT_GE(below.size(), drivers == "xvfb" ? 2u : 1u) << "the benchmark and Xvfb";
    kill(sweep.pid, SIGKILL);
    ProgramRun killed = finish_program(sweep, 30);
    EXPECT_EQ(killed.signal, SIGKILL);
    for (pid_t process : below) {
        bool gone = gone_within(process, 10);
        EXPECT_TRUE(gone) << "process " << process << " ("
                          << read_file("/proc/" + std::to_string(process) + "/comm") << ") outlived the sweep";
        if (!gone)
            kill(process, SIGKILL);
    }
    EXPECT_EQ(run_directories_in(dir.file("tmp")).size(), 1u) << "the killed run's directory";

    std::string quick = write_script(dir.file("bench/quick"), std::string(report) + "report\n");
    ProgramRun next = run_process({SWEEP_EXECUTABLE, "--benchmark", quick, "--image", dir.file("bench/icon.bmp"),
                                   "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run, "--runs", "1",
                                   "--warmups", "0", "-o", dir.file("next")},
                                  {{"TMPDIR", dir.file("tmp")}}, dir.path);
    EXPECT_EQ(describe(next), "exit 0") << next.err;
    EXPECT_TRUE(run_directories_in(dir.file("tmp")).empty());
    bool gone = gone_within(grandchild, 10);
    EXPECT_TRUE(gone) << "the killed sweep's grandchild is still there";
    if (!gone)
        kill(grandchild, SIGKILL);
}

/*
 * A sweep starting removes the run directories nobody holds, and no other:
 * not one a running sweep holds locked, not what a link of that name
 * points to, nothing named otherwise.
 */
TEST(SweepLifetime, OnlyAbandonedRunDirectoriesAreRemoved)
{
    TempDir dir;
    for (const char *name : {"spritebench-sweep-run-left", "spritebench-sweep-run-held", "target", "other"}) {
        fs::create_directory(dir.file(name));
        write_file(dir.file(name) + "/stdout.txt", "kept?");
    }
    fs::create_directory_symlink(dir.file("target"), dir.file("spritebench-sweep-run-link"));
    int held = open(dir.file("spritebench-sweep-run-held").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const char *given = getenv("TMPDIR");
    std::string previous = given ? given : "";
    setenv("TMPDIR", dir.path.c_str(), 1);
    sweep::prepare_for_runs();
    if (given)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
    close(held);

    EXPECT_FALSE(file_exists(dir.file("spritebench-sweep-run-left")));
    EXPECT_TRUE(file_exists(dir.file("spritebench-sweep-run-held/stdout.txt")));
    EXPECT_TRUE(file_exists(dir.file("target/stdout.txt")));
    EXPECT_TRUE(file_exists(dir.file("other/stdout.txt")));
}

/*
 * Another sweep starting at the same moment removes every run directory
 * nobody holds yet, one just made included. The run then makes another
 * instead of failing; it fails only when none stays.
 */
TEST(RunDirectory, OneTakenByAnotherSweepsCleanUpIsMadeAgain)
{
    TempDir dir;
    int made = 0;
    auto clean_up_once = [&](const std::string &) {
        if (++made == 1)
            sweep::remove_abandoned_run_directories(dir.path);
    };
    {
        sweep::RunDirectory run(dir.path, clean_up_once);
        EXPECT_EQ(made, 2);
        ASSERT_TRUE(fs::is_directory(run.path()));
        int other = open(run.path().c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the directory is not held";
        close(other);
        sweep::remove_abandoned_run_directories(dir.path);
        EXPECT_TRUE(fs::is_directory(run.path()));
    }
    EXPECT_TRUE(fs::is_empty(dir.path));

    auto clean_up_always = [&](const std::string &) { sweep::remove_abandoned_run_directories(dir.path); };
    try {
        sweep::RunDirectory run(dir.path, clean_up_always);
        ADD_FAILURE() << "made " << run.path();
    } catch (const sweep::Error &error) {
        EXPECT_STREQ(error.what(), "cannot make a run directory that stays");
    }
}

// --- SIGTERM at once ---------------------------------------------------------

/*
 * With a run time of nothing, the SIGTERM that ends the run follows the
 * benchmark's start as closely as it can. With the sweep's SIGTERM handler
 * installed here, as in the sweep, it must still end the run at once, not
 * leave the benchmark to be killed after the timeout.
 */
TEST(RunBenchmark, SigtermAtOnceEndsTheRunAtOnce)
{
    TempDir dir;
    std::string fake = fake_benchmark(dir, "");
    struct sigaction catching = {}, previous = {};
    catching.sa_handler = note_term;
    sigemptyset(&catching.sa_mask);
    sigaction(SIGTERM, &catching, &previous);
    for (int attempt = 0; attempt < 30; ++attempt) {
        sweep::RunRequest request;
        request.benchmark = fake;
        request.image = dir.file("bench/icon.bmp");
        request.run_seconds = 0;
        request.timeout_seconds = 30;
        sweep::RunResult result = sweep::run_benchmark(request);
        ASSERT_FALSE(result.timed_out) << "attempt " << attempt << ": " << result.reason;
        EXPECT_TRUE(result.outcome == sweep::RunOutcome::ok || result.signal == SIGTERM) << result.reason;
    }
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(caught_terms, 0);
}

// --- The xvfb driver's server ----------------------------------------------

TEST(XvfbServer, StartsOnAFreeDisplayServesClientsAndStops)
{
    REQUIRE_X();
    sweep::XvfbServer server = sweep::start_xvfb(800, 600);
    ASSERT_TRUE(std::regex_match(server.display, std::regex(":[0-9]+"))) << server.display;
    EXPECT_EQ(server.screen, "800x600x24");
    pid_t pid = server.process.pid();
    EXPECT_EQ(screen_size(server.display), "800 600\n");

    sweep::stop_xvfb(&server);
    EXPECT_TRUE(server.display.empty());
    EXPECT_FALSE(server.process.started());
    EXPECT_NE(kill(pid, 0), 0) << "Xvfb is still there";
}

/*
 * The xvfb driver: one server for the sweep, whose screen holds the
 * largest size, named in DISPLAY for every run, and gone when it ends.
 */
TEST(XvfbServer, TheXvfbDriverGivesEveryRunTheSweepsServer)
{
    REQUIRE_X();
    TempDir dir;
    std::string fake = fake_benchmark(dir, R"sh(
for child in $(cat /proc/$PPID/task/*/children); do
    [ "$(cat /proc/$child/comm)" = Xvfb ] && xvfb=$child
done
echo "$SDL_VIDEODRIVER $DISPLAY $xvfb $(xdotool getdisplaygeometry)" >> "$SEEN"
)sh");
    ProgramRun sweep = run_process({SWEEP_EXECUTABLE,
                                    "--benchmark",
                                    fake,
                                    "--drivers",
                                    "xvfb",
                                    "-s",
                                    "1280x720,640x1024",
                                    "-d",
                                    "8",
                                    "-n",
                                    "10",
                                    "-r",
                                    "system",
                                    "-t",
                                    shortest_run,
                                    "--runs",
                                    "2",
                                    "--warmups",
                                    "0",
                                    "-o",
                                    dir.file("out")},
                                   {{"SEEN", dir.file("seen")}}, dir.path);
    EXPECT_EQ(describe(sweep), "exit 0") << sweep.err;

    std::vector<std::string> seen = lines_of(read_file(dir.file("seen")));
    ASSERT_EQ(seen.size(), 4u);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(seen[0], parts, std::regex(R"(x11 :([0-9]+) ([0-9]+) ([0-9]+ [0-9]+))")))
        << seen[0];
    for (const std::string &line : seen)
        EXPECT_EQ(line, seen[0]) << "one server for the whole sweep";
    EXPECT_EQ(parts[3], "1280 1024");
    EXPECT_FALSE(alive(static_cast<pid_t>(std::stol(parts[2])))) << "Xvfb outlived the sweep";
}
