// The start-up's and the benchmark's failure paths and the end of the frame
// loop, in whole runs of the built program with the fault-injection library
// preloaded: failed SDL calls and allocations, fixed clock readings, events
// injected at chosen frames, chosen video capabilities.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

enum class Report { none, empty, frames };

struct PathCase {
    const char *name;
    std::vector<std::string> arguments;
    Settings faults; // SPRITEBENCH_FAULT_*; by default a quit at the first poll
    int status;
    const char *errors;                   // the whole of stderr.txt; nullptr: no such file
    Report report;                        // no stdout.txt, an empty one, or the report of a run
    const char *frame_line;               // the report's last line, "" for none, nullptr for any
    std::vector<std::string> logged = {}; // lines in the fault log
    bool with_icon = true;
    bool errors_is_prefix = false; // SDL's reason follows
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

struct Outcome {
    ProgramRun run;
    std::string out, err, log;
    bool out_exists = false, err_exists = false;
};

// The program in dir with the fault library preloaded, its log in
// dir/faults.log, a quit request at the first poll unless faults say otherwise.
ProgramLaunch launch_with_faults(const TempDir &dir, const std::vector<std::string> &arguments,
                                 const Settings &faults)
{
    ProgramLaunch launch;
    launch.program = SPRITEBENCH_EXE;
    launch.arguments = {"spritebench"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.directory = dir.path;
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"},
                          {"LD_PRELOAD", SPRITEBENCH_FAULTS},
                          {"SPRITEBENCH_FAULT_LOG", dir.file("faults.log")},
                          {"SPRITEBENCH_FAULT_EVENTS", "0:12"}};
    launch.environment.insert(launch.environment.end(), faults.begin(), faults.end());
    launch.kill_after_seconds = 20;
    return launch;
}

Outcome run_with_faults(const PathCase &c)
{
    TempDir dir;
    if (c.with_icon)
        write_file(dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    ProgramLaunch launch = launch_with_faults(dir, c.arguments, c.faults);
    Outcome outcome;
    outcome.run = run_program(launch);
    outcome.out_exists = file_exists(dir.file("stdout.txt"));
    outcome.err_exists = file_exists(dir.file("stderr.txt"));
    outcome.out = read_file(dir.file("stdout.txt"));
    outcome.err = read_file(dir.file("stderr.txt"));
    outcome.log = read_file(dir.file("faults.log"));
    return outcome;
}

// The last line with its line end.
std::string last_line(const std::string &text)
{
    size_t start = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

class FailurePath : public testing::TestWithParam<PathCase> {};

TEST_P(FailurePath, EndsWithItsStatusMessageAndFiles)
{
#if SPRITEBENCH_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator cannot share the process with the fault library";
#endif
    const PathCase &c = GetParam();
    Outcome outcome = run_with_faults(c);
    std::string what = describe(outcome.run) + "\nstdout.txt: " + outcome.out + "\nstderr.txt: " + outcome.err +
                       "\nlog: " + outcome.log;
    ASSERT_EQ(describe(outcome.run), "exit " + std::to_string(c.status)) << what;
    EXPECT_EQ(outcome.run.out + outcome.run.err, "") << "nothing on the program's own streams";

    EXPECT_EQ(outcome.err_exists, c.errors != nullptr) << what;
    if (c.errors && c.errors_is_prefix) {
        EXPECT_EQ(outcome.err.rfind(c.errors, 0), 0u) << what;
        EXPECT_GT(outcome.err.size(), std::string(c.errors).size()) << what;
    } else if (c.errors) {
        EXPECT_EQ(outcome.err, c.errors);
    }

    EXPECT_EQ(outcome.out_exists, c.report != Report::none) << what;
    if (c.report == Report::empty) {
        EXPECT_EQ(outcome.out, "");
    } else if (c.report == Report::frames) {
        EXPECT_EQ(outcome.out.rfind("Screen is at ", 0), 0u) << what;
        if (c.frame_line == nullptr) {
            // whichever the clock gave
        } else if (*c.frame_line) {
            EXPECT_EQ(last_line(outcome.out), c.frame_line) << what;
        } else {
            EXPECT_EQ(outcome.out.find("frames per second\n"), std::string::npos) << what;
            EXPECT_EQ(last_line(outcome.out).rfind("Sprite ", 0), 0u) << what;
        }
    }
    for (const std::string &line : c.logged)
        EXPECT_NE(outcome.log.find(line + "\n"), std::string::npos) << line << "\n" << what;
}

// The raw command line of "spritebench" and 700 arguments "7" is 1411 bytes:
// GetCommandLineA builds it in 1 + 14 + 700 * 4 = 2815 bytes (room for
// quotes), WinMain copies it into 1412 and splits it into a vector of
// 702 pointers (5616 bytes). No other allocation of the program has these sizes.
const std::vector<std::string> many_arguments(700, "7");
const char *out_of_memory = "Fatal Error: Out of memory - aborting\n";

// 777 sprites take 3 * 8 * 777 = 18648 bytes.
const char *sprite_block_fails = "18648:1";

const char *usage = "Usage: spritebench [-bpp N] [-hw] [-flip] [-fast] [-fullscreen] [numsprites]\n";

std::vector<PathCase> start_up_cases()
{
    return {
        // The start-up's own failures: WinMain returns 0 before the exit
        // handler that deletes empty files is registered.
        {"startup_sdl_init_fails",
         {},
         {{"SPRITEBENCH_FAULT_SDL_INIT", "0x100000"}},
         0,
         "WinMain() error: injected failure of SDL_Init(0x100000)\n",
         Report::empty,
         ""},
        {"command_line_cannot_be_built",
         many_arguments,
         {{"SPRITEBENCH_FAULT_MALLOC", "2815:1"}},
         0,
         out_of_memory,
         Report::empty,
         ""},
        {"command_line_cannot_be_copied",
         many_arguments,
         {{"SPRITEBENCH_FAULT_MALLOC", "1412:1"}},
         0,
         out_of_memory,
         Report::empty,
         ""},
        {"argument_vector_cannot_be_had",
         many_arguments,
         {{"SPRITEBENCH_FAULT_MALLOC", "5616:1"}},
         0,
         out_of_memory,
         Report::empty,
         ""},
        // The benchmark's failures end through exit, and the handler runs.
        {"video_init_fails",
         {},
         {{"SPRITEBENCH_FAULT_SDL_INIT", "0x20"}},
         1,
         "Couldn't initialize SDL: injected failure of SDL_Init(0x20)\n",
         Report::none,
         ""},
        {"conversion_fails",
         {},
         {{"SPRITEBENCH_FAULT_DISPLAY_FORMAT", "1"}},
         1,
         "Couldn't convert background: injected failure of SDL_DisplayFormat\n",
         Report::none,
         ""},
        {"sprite_block_cannot_be_had",
         {"777"},
         {{"SPRITEBENCH_FAULT_MALLOC", sprite_block_fails}},
         2,
         "Out of memory!\n",
         Report::none,
         ""},
    };
}

// Two failures at once: the one met first in the run's order wins.
std::vector<PathCase> order_cases()
{
    return {
        {"startup_sdl_before_options",
         {"-x"},
         {{"SPRITEBENCH_FAULT_SDL_INIT", "0x100000"}},
         0,
         "WinMain() error: injected failure of SDL_Init(0x100000)\n",
         Report::empty,
         "",
         {},
         false},
        {"sdl_before_options",
         {"-x"},
         {{"SPRITEBENCH_FAULT_SDL_INIT", "0x20"}},
         1,
         "Couldn't initialize SDL: injected failure of SDL_Init(0x20)\n",
         Report::none,
         "",
         {},
         false},
        {"options_before_mode", {"-x", "-width", "40000"}, {}, 1, usage, Report::none, "", {}, false},
        {"mode_before_image",
         {"-width", "40000"},
         {},
         2,
         "Couldn't set 40000x480 video mode: SDL 1.2's 16-bit coordinates cannot place a sprite more than 32767 "
         "pixels from the edge\n",
         Report::none,
         "",
         {},
         false},
        {"image_before_sprite_block",
         {"777"},
         {{"SPRITEBENCH_FAULT_MALLOC", sprite_block_fails}},
         1,
         "Couldn't load icon.bmp: ",
         Report::none,
         "",
         {},
         false,
         true},
        {"conversion_before_sprite_block",
         {"777"},
         {{"SPRITEBENCH_FAULT_DISPLAY_FORMAT", "1"}, {"SPRITEBENCH_FAULT_MALLOC", sprite_block_fails}},
         1,
         "Couldn't convert background: injected failure of SDL_DisplayFormat\n",
         Report::none,
         ""},
    };
}

// How the loop ends: with the clock read as 1000 and then 2000 the frame
// rate is the number of frames counted. Events are pushed at the first poll
// after the given number of presented frames; type 12 is a quit request,
// 5 a mouse-button press, 2 and 3 a key going down and up, 24 a user event.
std::vector<PathCase> loop_cases()
{
    const std::pair<std::string, std::string> one_second{"SPRITEBENCH_FAULT_TICKS", "1000,2000"};
    return {
        {"quit_iteration_is_drawn_and_counted",
         {},
         {one_second, {"SPRITEBENCH_FAULT_EVENTS", "2:12"}},
         0,
         nullptr,
         Report::frames,
         "3.00 frames per second\n",
         {"presents=3"}},
        {"mouse_press_ends_the_run",
         {},
         {one_second, {"SPRITEBENCH_FAULT_EVENTS", "2:5"}},
         0,
         nullptr,
         Report::frames,
         "3.00 frames per second\n",
         {"presents=3"}},
        {"keys_do_not_end_the_run",
         {},
         {one_second, {"SPRITEBENCH_FAULT_EVENTS", "1:2,3;4:12"}},
         0,
         nullptr,
         Report::frames,
         "5.00 frames per second\n",
         {"presents=5"}},
        {"events_behind_the_quit_are_drained",
         {},
         {one_second, {"SPRITEBENCH_FAULT_EVENTS", "1:12,24,24,24"}},
         0,
         nullptr,
         Report::frames,
         "2.00 frames per second\n",
         {"presents=2", "user_events=3"}},
        {"every_pending_event_is_taken_each_frame",
         {},
         {one_second, {"SPRITEBENCH_FAULT_EVENTS", "1:24,24,5"}},
         0,
         nullptr,
         Report::frames,
         "2.00 frames per second\n",
         {"presents=2", "user_events=2"}},
        {"loop_within_one_millisecond",
         {},
         {{"SPRITEBENCH_FAULT_TICKS", "5000,5000"}},
         0,
         nullptr,
         Report::frames,
         ""},
        {"clock_wrapped_during_the_loop",
         {},
         {{"SPRITEBENCH_FAULT_TICKS", "0xfffffff0,0x10"}},
         0,
         nullptr,
         Report::frames,
         ""},
    };
}

// "-fast" decides with the size given to its right: with hardware colour-key
// blits and fills and 400 KB of video memory, 640x480 at 8 bits fits and
// 800x600 does not. Full screen, hardware surface, double buffering and any
// format are 0x80000000, 0x1, 0x40000000 and 0x10000000.
std::vector<PathCase> fast_cases()
{
    const std::pair<std::string, std::string> accelerated{"SPRITEBENCH_FAULT_VIDEO_INFO", "1,1,400"};
    return {
        {"fast_judges_the_size_to_its_right",
         {"-fast", "-width", "800", "-height", "600"},
         {accelerated},
         0,
         nullptr,
         Report::frames,
         nullptr,
         {"mode 800x600x8 0x90000000"}},
        {"fast_judges_the_defaults_left_of_a_size",
         {"-width", "800", "-height", "600", "-fast"},
         {accelerated},
         0,
         nullptr,
         Report::frames,
         nullptr,
         {"mode 800x600x8 0xd0000001"}},
        {"fast_without_capabilities",
         {"-fast"},
         {{"SPRITEBENCH_FAULT_VIDEO_INFO", "0,0,0"}},
         0,
         nullptr,
         Report::frames,
         nullptr,
         {"mode 640x480x8 0x90000000"}},
    };
}

// What carries an output file's name before the run.
enum class Name { free, directory, link_to_dev_full };

struct LostCase {
    const char *name;
    std::vector<std::string> arguments;
    Settings faults;
    Name stdout_txt, stderr_txt;
    const char *own_stdout, *own_stderr; // the program's own streams; nullptr: captured
    int status;
    const char *said;       // on its captured standard error
    const char *reported;   // start of its captured standard output
    bool disk_full = false; // no byte fits into a file
};

void PrintTo(const LostCase &c, std::ostream *os)
{
    *os << c.name;
}

class LostOutput : public testing::TestWithParam<LostCase> {};

// A report or message that cannot be written is said to be lost on the
// original standard error, and a run that would have ended with 0 ends
// with 3; a failure keeps its own status.
TEST_P(LostOutput, IsSaidAndNeverEndsWithZero)
{
#if SPRITEBENCH_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator cannot share the process with the fault library";
#endif
    const LostCase &c = GetParam();
    TempDir dir;
    write_file(dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    for (auto [what, name] : {std::pair{c.stdout_txt, "stdout.txt"}, std::pair{c.stderr_txt, "stderr.txt"}}) {
        if (what == Name::directory) {
            ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
        } else if (what == Name::link_to_dev_full) {
            ASSERT_EQ(symlink("/dev/full", dir.file(name).c_str()), 0);
        }
    }
    ProgramLaunch launch = launch_with_faults(dir, c.arguments, c.faults);
    launch.stdout_file = c.own_stdout ? c.own_stdout : "";
    launch.stderr_file = c.own_stderr ? c.own_stderr : "";
    if (c.disk_full)
        launch.file_size_limit = 0;
    ProgramRun run = run_program(launch);

    std::string what = describe(run) + "\nown stdout: " + run.out + "\nown stderr: " + run.err;
    ASSERT_EQ(describe(run), "exit " + std::to_string(c.status)) << what;
    EXPECT_EQ(run.err, c.said) << what;
    EXPECT_EQ(run.out.rfind(c.reported, 0), 0u) << what;
    if (c.stdout_txt == Name::link_to_dev_full) {
        struct stat link;
        EXPECT_TRUE(lstat(dir.file("stdout.txt").c_str(), &link) == 0 && S_ISLNK(link.st_mode)) << "link kept";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostOutput,
    testing::Values(
        // The link is not followed: the report stays on the program's own stream.
        LostCase{"report_link_to_dev_full_not_followed",
                 {},
                 {},
                 Name::link_to_dev_full,
                 Name::free,
                 nullptr,
                 nullptr,
                 0,
                 "",
                 "Screen is at "},
        LostCase{"report_lost",
                 {},
                 {},
                 Name::directory,
                 Name::free,
                 "/dev/full",
                 nullptr,
                 3,
                 "spritebench: the report could not be written to standard output\n",
                 ""},
        LostCase{
            "usage_lost_keeps_its_status", {"-x"}, {}, Name::free, Name::directory, nullptr, "/dev/full", 1, "", ""},
        LostCase{"startup_error_lost",
                 {},
                 {{"SPRITEBENCH_FAULT_SDL_INIT", "0x100000"}},
                 Name::free,
                 Name::directory,
                 nullptr,
                 "/dev/full",
                 3,
                 "",
                 ""},
        // On a full disk stdout.txt and stderr.txt are created but take nothing.
        LostCase{
            "report_lost_on_a_full_disk", {}, {}, Name::free, Name::free, "/dev/null", "/dev/null", 3, "", "", true},
        LostCase{"usage_lost_on_a_full_disk",
                 {"-x"},
                 {},
                 Name::free,
                 Name::free,
                 "/dev/null",
                 "/dev/null",
                 1,
                 "",
                 "",
                 true}),
    [](const testing::TestParamInfo<LostCase> &test) { return std::string(test.param.name); });

auto case_name = [](const testing::TestParamInfo<PathCase> &test) { return std::string(test.param.name); };

INSTANTIATE_TEST_SUITE_P(StartUp, FailurePath, testing::ValuesIn(start_up_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Order, FailurePath, testing::ValuesIn(order_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Loop, FailurePath, testing::ValuesIn(loop_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Fast, FailurePath, testing::ValuesIn(fast_cases()), case_name);

} // namespace
