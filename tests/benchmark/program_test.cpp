// Whole runs of the built program from its entry, on SDL's dummy video driver:
// reports in "stdout.txt", errors in "stderr.txt", nothing on its own streams.
// The same tests run on each SDL 1.2 runtime installed; where the runtimes
// grant different things, each one's own answer is expected.
#include <cstdlib>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace {

// Stands for a file that does not exist, so the tests can tell it from one that exists but is
// empty.
const char *missing = "(no such file)";

// sdl12-compat calls itself 1.2.50 or later; classic SDL 1.2 ended at 1.2.15.
bool running_compat()
{
    // SDL_VERSIONNUM packs the three parts into one number, so 1.2.15 becomes 1215 and 1.2.50
    // becomes 1250, and a plain comparison orders them.
    const SDL_version *v = SDL_Linked_Version();
    return SDL_VERSIONNUM(v->major, v->minor, v->patch) >= SDL_VERSIONNUM(1, 2, 50);
}

// Keeps the run's directory together with its result, so a test can still read the output files
// after the program has ended. The directory exists before the run, which lets a test put files of
// its own there first.
struct BenchmarkRun {
    TempDir dir;
    ProgramRun outcome;
    std::string stdout_txt() const { return output_file("stdout.txt"); }
    std::string stderr_txt() const { return output_file("stderr.txt"); }
    std::string output_file(const char *name) const
    {
        // Looks at the disk on each call, so the text is meaningful only after run_benchmark has
        // returned.
        return file_exists(dir.file(name)) ? read_file(dir.file(name)) : missing;
    }
};

// Runs the benchmark with arguments in a fresh directory holding the sprite.
// A run that should go on is ended with SIGTERM after terminate_after seconds.
void run_benchmark(BenchmarkRun &run, const std::vector<std::string> &arguments, double terminate_after = -1,
                   bool with_icon = true,
                   std::vector<std::pair<std::string, std::string>> environment = {{"SDL_VIDEODRIVER", "dummy"}},
                   unsigned long address_space_limit = 0, const std::string &program_as_typed = "spritebench")
{
    // Leaving the sprite out is how tests make the program stop early, at loading the image.
    if (with_icon)
        write_file(run.dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    ProgramLaunch launch;
    // A name with a slash is a path and is run as it stands. A bare name is only what the program
    // sees as its own name, and the built program is run.
    launch.program = program_as_typed.find('/') == std::string::npos ? SPRITEBENCH_EXE : program_as_typed;
    // The usage message shows this first argument, so it has to be the name as typed and not the
    // path of the built program.
    launch.arguments = {program_as_typed};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.directory = run.dir.path;
    launch.environment = environment;
    // SIGTERM only once the report is out, so the quit request cannot
    // arrive before SDL is there to turn it into one.
    launch.ready_file = run.dir.file("stdout.txt");
    launch.ready_text = "Sprite is in";
    // The default of -1 is for runs that are expected to end by themselves.
    launch.terminate_after_seconds = terminate_after;
    launch.address_space_limit = address_space_limit;
    run.outcome = run_program(launch);
}

// Demands exactly two decimals: "57.31 frames per second" passes and "57.3 frames per second" does
// not. The rate itself depends on the machine and is not checked.
const std::regex frame_rate_line("[0-9]+\\.[0-9]{2} frames per second\n");

TEST(CompleteRun, ReportsSurfacesThenFrameRate)
{
    BenchmarkRun run;
    run_benchmark(run, {}, 1.0);
    // On failure this shows stderr.txt, where the program writes its errors, because its own
    // streams should stay empty.
    ASSERT_EQ(describe(run.outcome), "exit 0") << run.stderr_txt();
    EXPECT_EQ(run.outcome.out, "");
    EXPECT_EQ(run.outcome.err, "");
    EXPECT_EQ(run.stderr_txt(), missing) << "an empty stderr.txt is deleted at exit";

    // sdl12-compat never grants RLE acceleration.
    std::string report = "Screen is at 8 bits per pixel\n"
                         "Screen is in system memory\n"
                         "Sprite is in system memory\n";
    if (!running_compat())
        report += "Sprite blit uses RLE acceleration\n";
    std::string reported = run.stdout_txt();
    // Must be an assertion: once the prefix matches, the text is at least as long as the report.
    // If it were shorter, the substr below would throw.
    ASSERT_EQ(reported.substr(0, report.size()), report);
    // regex_match has to cover the whole remainder, so nothing may stand between the surface lines
    // and the frame rate, or after it.
    EXPECT_TRUE(std::regex_match(reported.substr(report.size()), frame_rate_line)) << reported;
}

struct GoesOnCase {
    const char *name;
    std::vector<std::string> arguments;
    // The first line of the report, which tells the depth the screen really got.
    const char *depth_line;
};

void PrintTo(const GoesOnCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunGoesOn : public testing::TestWithParam<GoesOnCase> {};

// Configurations that must run until they are asked to stop.
TEST_P(RunGoesOn, UntilAskedToStop)
{
    const GoesOnCase &c = GetParam();
    BenchmarkRun run;
    run_benchmark(run, c.arguments, 0.5);
    ASSERT_EQ(describe(run.outcome), "exit 0") << run.stderr_txt();
    EXPECT_EQ(run.stderr_txt(), missing);
    EXPECT_EQ(run.stdout_txt().rfind(c.depth_line, 0), 0u) << run.stdout_txt();
    // Searched for anywhere, because the lines between the depth and the frame rate can differ
    // with the runtime and the flags.
    EXPECT_NE(run.stdout_txt().find(" frames per second\n"), std::string::npos);
}

// With a 32x32 sprite, the first row leaves no room to move at all, and the 20x10 screen falls
// short by 12 and 22 pixels. Together with the row of 0 sprites these are the edge cases of
// placing and drawing.
INSTANTIATE_TEST_SUITE_P(
    Table, RunGoesOn,
    testing::Values(GoesOnCase{"screen_as_large_as_sprite",
                               {"-width", "32", "-height", "32"},
                               "Screen is at 8 bits per pixel\n"},
                    GoesOnCase{"screen_smaller_than_sprite",
                               {"-width", "20", "-height", "10", "-bpp", "32"},
                               "Screen is at 32 bits per pixel\n"},
                    GoesOnCase{"no_sprites", {"0"}, "Screen is at 8 bits per pixel\n"},
                    GoesOnCase{"depth_16", {"-bpp", "16", "100"}, "Screen is at 16 bits per pixel\n"},
                    GoesOnCase{"hardware_flags_asked_for",
                               {"-hw", "-flip", "-fullscreen", "10"},
                               "Screen is at 8 bits per pixel\n"},
                    GoesOnCase{"fast", {"-fast"}, "Screen is at 8 bits per pixel\n"}),
    [](const testing::TestParamInfo<GoesOnCase> &test) { return std::string(test.param.name); });

// One way for the program to fail. The environment and the memory limit belong to the row, because
// some failures come from the surroundings and not from the arguments.
struct FailureCase {
    const char *name;
    std::vector<std::string> arguments;
    bool with_icon;
    std::vector<std::pair<std::string, std::string>> environment;
    unsigned long address_space_limit;
    int status;
    const char *message; // whole message, or its start when it ends in SDL's text
    // True where the text ends in SDL's own reason, whose wording depends on the runtime.
    bool message_is_prefix;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunFails : public testing::TestWithParam<FailureCase> {};

// No stop is requested here, since each of these runs has to end by itself with the row's status.
TEST_P(RunFails, WithItsMessageAndStatus)
{
    const FailureCase &c = GetParam();
    BenchmarkRun run;
    run_benchmark(run, c.arguments, -1, c.with_icon, c.environment, c.address_space_limit);
    std::string errors = run.stderr_txt();
    ASSERT_EQ(describe(run.outcome), "exit " + std::to_string(c.status)) << errors;
    EXPECT_EQ(run.stdout_txt(), missing) << "an empty stdout.txt is deleted at exit";
    // The message belongs in stderr.txt. Text on the program's own error stream would mean that it
    // was written before or past the redirection.
    EXPECT_EQ(run.outcome.err, "");
    if (c.message_is_prefix) {
        EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        // Strictly longer than the prefix, so a message that ends at the colon without a reason
        // fails.
        EXPECT_GT(errors.size(), std::string(c.message).size()) << "SDL's reason follows";
    } else {
        // Compared whole, including the line end.
        EXPECT_EQ(errors, c.message);
    }
}

const std::vector<std::pair<std::string, std::string>> dummy{{"SDL_VIDEODRIVER", "dummy"}};
// The name in it is the default program_as_typed of run_benchmark, so the two have to change
// together.
const char *usage = "Usage: spritebench [-bpp N] [-hw] [-flip] [-fast] [-fullscreen] [numsprites]\n";

// The width 99999999999 saturates to INT_MAX, which is why its message names 2147483647. The rows
// with huge sprite counts set a limit on address space, so that running out of memory does not
// depend on how much the machine has.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFails,
    testing::Values(
        FailureCase{"no_video_driver",
                    {},
                    true,
                    {{"SDL_VIDEODRIVER", "no-such-driver"}},
                    0,
                    1,
                    "Couldn't initialize SDL: ",
                    true},
        FailureCase{"unknown_argument", {"-x"}, true, dummy, 0, 1, usage, false},
        FailureCase{"value_option_last", {"100", "-width"}, true, dummy, 0, 1, usage, false},
        FailureCase{"depth_refused", {"-bpp", "3"}, true, dummy, 0, 2, "Couldn't set 640x480 video mode: ", true},
        FailureCase{"width_beyond_int",
                    {"-width", "99999999999"},
                    true,
                    dummy,
                    0,
                    2,
                    "Couldn't set 2147483647x480 video mode: ",
                    true},
        FailureCase{"missing_image", {}, false, dummy, 0, 1, "Couldn't load icon.bmp: ", true},
        FailureCase{"count_beyond_int", {"99999999999"}, true, dummy, 1ul << 31, 2, "Out of memory!\n", false},
        FailureCase{"count_beyond_memory", {"100000000"}, true, dummy, 1ul << 30, 2, "Out of memory!\n", false}),
    [](const testing::TestParamInfo<FailureCase> &test) { return std::string(test.param.name); });

// Classic SDL refuses a width of 0; sdl12-compat sets the mode and runs.
TEST(ZeroWidth, RefusedByClassicSdlRunOnCompat)
{
    BenchmarkRun run;
    // Only the compat run goes on and needs SIGTERM; the classic one should end at the refused
    // video mode.
    run_benchmark(run, {"-width", "0"}, running_compat() ? 0.5 : -1);
    if (running_compat()) {
        ASSERT_EQ(describe(run.outcome), "exit 0") << run.stderr_txt();
        EXPECT_NE(run.stdout_txt().find(" frames per second\n"), std::string::npos) << run.stdout_txt();
        EXPECT_EQ(run.stderr_txt(), missing);
    } else {
        ASSERT_EQ(describe(run.outcome), "exit 2");
        EXPECT_EQ(run.stderr_txt().rfind("Couldn't set 0x480 video mode: ", 0), 0u) << run.stderr_txt();
        EXPECT_EQ(run.stdout_txt(), missing);
    }
}

// With the working directory on the library search path, a "DDRAW.DLL"
// there would be found by a real load; the start-up's preload runs none.
TEST(SystemLibraryPreload, NeverRunsALibraryFoundOnTheSearchPath)
{
    BenchmarkRun run;
    // Placed in the run's directory before the launch, where the "." in the search path below
    // makes it findable.
    write_file(run.dir.file("DDRAW.DLL"), read_file(FOREIGN_DDRAW));
    const char *inherited = getenv("LD_LIBRARY_PATH");
    // The inherited path is kept behind ".", so libraries that are found through it, possibly SDL
    // itself, still load. The working directory comes first, which gives the foreign file
    // priority.
    std::string search = inherited && *inherited ? std::string(".:") + inherited : ".";
    // The sprite is left out so that the program ends by itself. The load error expected below
    // shows that it got through its start-up to the image.
    run_benchmark(run, {}, -1, false, {{"SDL_VIDEODRIVER", "dummy"}, {"LD_LIBRARY_PATH", search}});
    ASSERT_EQ(describe(run.outcome), "exit 1") << run.stderr_txt();
    EXPECT_EQ(run.stderr_txt().rfind("Couldn't load icon.bmp: ", 0), 0u) << run.stderr_txt();
    // This file is the sign that code from the foreign library has run, so it must not exist.
    EXPECT_FALSE(file_exists(run.dir.file("foreign-code-ran")));
}

TEST(MissingImage, MessageHasNoLineEnd)
{
    BenchmarkRun run;
    run_benchmark(run, {}, -1, false);
    ASSERT_EQ(describe(run.outcome), "exit 1");
    std::string errors = run.stderr_txt();
    // Must be an assertion, because back() on an empty string is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back(), '\n');
}

TEST(UsageMessage, ShowsTheProgramAsTypedThroughAPathWithASpace)
{
    BenchmarkRun run;
    std::string folder = run.dir.file("my games");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The link gives the built program a second path, one with a space in it, so the name shown
    // can be told apart from the place where it was built.
    ASSERT_EQ(symlink(SPRITEBENCH_EXE, (folder + "/spritebench").c_str()), 0);
    // Contains slashes, so run_benchmark launches this very path and also passes it as the first
    // argument.
    std::string as_typed = folder + "/spritebench";
    // "-bpp 8" is a valid pair, so only "-nonsense" can cause the usage message.
    run_benchmark(run, {"-bpp", "8", "-nonsense"}, -1, true, dummy, 0, as_typed);
    ASSERT_EQ(describe(run.outcome), "exit 1");
    // The whole text is compared, so the path must appear complete, neither cut at the space nor
    // reduced to its last part.
    EXPECT_EQ(run.stderr_txt(),
              "Usage: " + as_typed + " [-bpp N] [-hw] [-flip] [-fast] [-fullscreen] [numsprites]\n");
    EXPECT_EQ(run.stdout_txt(), missing);
}

} // namespace
