// The program in a real window: an X server of its own (Xvfb), driven with
// xdotool, photographed with ImageMagick's import, and asked to close the
// window the way a window manager does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <tuple>

#include <signal.h>

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/process/process.h"
#include "sweep/process/xvfb.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/window_close.h"

namespace {

// Runs a shell command against the display, giving its standard output.
std::string on_display(const std::string &display, const std::string &command)
{
    sweep::Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", command};
    launch.set_environment = {{"DISPLAY", display}};
    launch.out = sweep::Output::capture;
    sweep::Process shell(launch);
    shell.wait();
    return shell.out();
}

using Colour = std::tuple<int, int, int>;

// Counts the pixels of each colour in a binary PPM image.
std::map<Colour, long> colour_counts(const std::string &ppm)
{
    std::map<Colour, long> counts;
    int width = 0, height = 0, maximum = 0, offset = 0;
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &offset) != 3 || maximum != 255)
        return counts;
    size_t start = static_cast<size_t>(offset) + 1;
    for (size_t i = start; i + 2 < ppm.size(); i += 3) {
        Colour c{static_cast<unsigned char>(ppm[i]), static_cast<unsigned char>(ppm[i + 1]),
                 static_cast<unsigned char>(ppm[i + 2])};
        ++counts[c];
    }
    return counts;
}

// The tools the window tests need; a missing one skips them, or fails them
// where SPRITEBENCH_REQUIRE_DISPLAY is set.
std::string missing_tool()
{
    for (const char *tool : {"Xvfb", "xdotool", "import"}) {
        if (!sweep::on_path(tool))
            return tool;
    }
    return "";
}

#define REQUIRE_DISPLAY_TOOLS() \
    do { \
        std::string tool = missing_tool(); \
        if (!tool.empty() && getenv("SPRITEBENCH_REQUIRE_DISPLAY") != nullptr) \
            FAIL() << tool << " is missing"; \
        if (!tool.empty()) \
            GTEST_SKIP() << tool << " is not installed"; \
    } while (0)

// Starts the program with 300 sprites in a window on the display and waits
// until its surface report is out.
RunningProgram start_in_window(const sweep::XvfbServer &display, const TempDir &dir)
{
    write_file(dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    ProgramLaunch launch;
    launch.program = SPRITEBENCH_EXE;
    launch.arguments = {"spritebench", "300"};
    launch.directory = dir.path;
    launch.environment = {{"DISPLAY", display.display}};
    launch.unset_environment = {"SDL_VIDEODRIVER"};
    RunningProgram program = start_program(launch);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_file(dir.file("stdout.txt")).find("Sprite is in") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && still_running(program))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return program;
}

// A complete run: status 0, the frame rate last, no stderr.txt.
void expect_complete_run(RunningProgram &program, const TempDir &dir)
{
    ProgramRun run = finish_program(program, 20);
    ASSERT_EQ(describe(run), "exit 0");
    EXPECT_TRUE(std::regex_search(read_file(dir.file("stdout.txt")),
                                  std::regex("\n[0-9]+\\.[0-9]{2} frames per second\n$")))
        << read_file(dir.file("stdout.txt"));
    EXPECT_FALSE(file_exists(dir.file("stderr.txt")));
}

// The program running in a window on an Xvfb of its own.
class Window : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY_TOOLS();
        try {
            display = sweep::start_xvfb(1024, 768);
        } catch (const sweep::Error &error) {
            FAIL() << error.what();
        }
        program = start_in_window(display, dir);
        ASSERT_TRUE(still_running(program)) << read_file(dir.file("stderr.txt"));
    }

    void TearDown() override
    {
        if (program.pid > 0 && still_running(program)) {
            kill(program.pid, SIGKILL);
            finish_program(program, 5);
        }
    }

    sweep::XvfbServer display;
    TempDir dir;
    RunningProgram program;
};

TEST_F(Window, KeysAreIgnoredTheSpritesShowAndAClickEndsTheRun)
{
    // With no window manager the keyboard follows the pointer, so the
    // pointer goes over the window (at the top-left of the screen) first.
    on_display(display.display, "xdotool mousemove 100 100 key a key space key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(still_running(program)) << "a key press ended the run";

    std::map<Colour, long> colours = colour_counts(
        on_display(display.display, "import -window root -depth 8 ppm:-"));
    ASSERT_FALSE(colours.empty()) << "no screenshot";
    EXPECT_GT(colours[Colour(0, 0, 0)], 300000) << "black background";
    EXPECT_GT(colours[Colour(255, 204, 0)], 0) << "the ball's body";
    EXPECT_GT(colours[Colour(24, 40, 150)], 0) << "the ball's outline";
    EXPECT_EQ(colours.count(Colour(255, 0, 255)), 0u) << "the key colour is transparent";

    on_display(display.display, "xdotool click 1");
    expect_complete_run(program, dir);
}

TEST_F(Window, ClosingItEndsTheRunLikeAClick)
{
    ASSERT_EQ(ask_windows_to_close(display.display), 1) << "the program's window takes WM_DELETE_WINDOW";
    expect_complete_run(program, dir);
}

// The frame probe in a real window, on each runtime installed: it sees
// the frames the benchmark presents and captures what the window shows.
class ProbeInWindow : public testing::TestWithParam<const char *> {};

TEST_P(ProbeInWindow, RecordsFramesAndCapturesTheScreen)
{
    if (!sweep::on_path("Xvfb")) {
        if (getenv("SPRITEBENCH_REQUIRE_DISPLAY"))
            FAIL() << "Xvfb is missing";
        GTEST_SKIP() << "Xvfb is not installed";
    }
    std::string library_dir = GetParam();
    if (!library_dir.empty() && !file_exists(library_dir + "/libSDL-1.2.so.0"))
        GTEST_SKIP() << "no runtime in " << library_dir;
    sweep::XvfbServer display;
    try {
        display = sweep::start_xvfb(1024, 768);
    } catch (const sweep::Error &error) {
        FAIL() << error.what();
    }

    TempDir dir;
    write_file(dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    ProgramLaunch launch;
    launch.program = SPRITEBENCH_EXE;
    launch.arguments = {"spritebench", "-bpp", "32", "100"};
    launch.directory = dir.path;
    launch.environment = {{"DISPLAY", display.display},
                          {"LD_PRELOAD", SPRITEBENCH_PROBE},
                          {"LD_LIBRARY_PATH", library_dir},
                          {"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"},
                          {"SPRITEBENCH_PROBE_CAPTURE", "20"}};
    if (!library_dir.empty()) {
        // Under the address sanitizer: sdl12-compat's SDL2 unloads the X
        // libraries it opened before the leak check runs, so what they keep
        // cannot be named in a suppression. The probe's own allocations are
        // checked on the classic runtime and on the dummy driver.
        const char *sanitizer = getenv("ASAN_OPTIONS");
        launch.environment.push_back(
            {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0"});
    }
    launch.unset_environment = {"SDL_VIDEODRIVER"};
    launch.ready_file = dir.file("stdout.txt");
    launch.ready_text = "Sprite is in";
    launch.terminate_after_seconds = 1.0;
    ProgramRun run = run_program(launch);
    ASSERT_EQ(describe(run), "exit 0") << read_file(dir.file("stderr.txt"));
    EXPECT_FALSE(file_exists(dir.file("stderr.txt")));

    std::string log = read_file(dir.file("frames.sbf"));
    ASSERT_GT(log.size(), 48u);
    EXPECT_EQ(log.substr(0, 8), "SBFRAMES");
    std::map<Colour, long> colours = colour_counts(read_file(dir.file("frame-20.ppm")));
    EXPECT_GT(colours[Colour(0, 0, 0)], 200000) << "black background";
    EXPECT_GT(colours[Colour(255, 204, 0)], 0) << "the ball's body";
}

INSTANTIATE_TEST_SUITE_P(Runtimes, ProbeInWindow,
                         testing::Values("", "/usr/lib/" SPRITEBENCH_LIBRARY_ARCHITECTURE "/sdl12-compat"),
                         [](const testing::TestParamInfo<const char *> &test) {
                             return std::string(test.index == 0 ? "classic" : "sdl12_compat");
                         });

} // namespace
