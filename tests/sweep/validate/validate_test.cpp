// spritebench-sweep validate against the real benchmark on the dummy
// driver: two runtimes that are one library agree; a runtime that draws one
// pixel wrong is found, counted and located; bad input is refused. And with
// programs: a stand-in game that draws apart on one runtime, and a real
// Debian game where one is installed.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/validate/images.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

ProgramRun run_validate(const TempDir &dir, const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv = {SWEEP_EXECUTABLE, "validate", "--image", SPRITE_IMAGE, "-o", dir.file("out")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {{"SDL_VIDEODRIVER", "dummy"}}, dir.path);
}

nlohmann::json comparison(const nlohmann::json &validation, const std::string &configuration, int frame)
{
    for (const nlohmann::json &row : validation.at("comparisons"))
        if (row.at("configuration") == configuration && row.at("frame") == frame)
            return row;
    throw std::runtime_error("no comparison of " + configuration + " frame " + std::to_string(frame));
}

} // namespace

TEST(Validate, OneLibraryUnderTwoNamesDrawsTheSamePixels)
{
    TempDir dir;
    std::string again = alt_runtime(dir);
    ProgramRun run = run_validate(dir, {"--benchmark", BENCHMARK_EXECUTABLE, "-r", "system,again=" + again, "-d",
                                        "8,16", "-n", "20", "-t", "0.5", "--frames", "1,3"});
    ASSERT_EQ(describe(run), "exit 0") << run.err;
    nlohmann::json validation = nlohmann::json::parse(read_file(dir.file("out/validation.json")));
    EXPECT_EQ(validation.at("placement_seed"), 1);
    EXPECT_TRUE(validation.at("clock").is_null()) << "the benchmark runs on the real clock";
    ASSERT_EQ(validation.at("comparisons").size(), 4u);
    for (const nlohmann::json &row : validation.at("comparisons")) {
        EXPECT_EQ(row.at("result"), "same") << row;
        EXPECT_EQ(row.at("differing_pixels"), 0);
        EXPECT_EQ(row.at("runtime"), "again");
        EXPECT_EQ(row.at("reference"), "system");
    }
    for (const char *configuration : {"dummy-640x480-8bpp-none-20", "dummy-640x480-16bpp-none-20"})
        for (const char *runtime : {"system", "again"})
            for (const char *frame : {"frame-1.ppm", "frame-3.ppm"}) {
                std::string path = dir.file("out/") + configuration + "/" + runtime + "/" + frame;
                EXPECT_EQ(sweep::read_ppm(path).width, 640) << path;
            }
    EXPECT_NE(read_file(dir.file("out/validation.md"))
                  .find("| dummy 640x480 8bpp none 20 | 3 | again | system | same |"),
              std::string::npos);
}

// The planted pixel appears from the first clear of the screen on, so the
// first frame agrees and the later ones differ in that one pixel.
TEST(Validate, APlantedPixelIsFoundLocatedAndMarked)
{
    TempDir dir;
    std::string planted = alt_runtime(dir);
    std::string benchmark = write_script(dir.file("spritebench"),
                                         "case \"$LD_LIBRARY_PATH\" in\n"
                                         "*/alt*) export LD_PRELOAD=\"$LD_PRELOAD:" PIXEL_PLANTER "\" ;;\n"
                                         "esac\n"
                                         "exec " BENCHMARK_EXECUTABLE " \"$@\"\n");
    ProgramRun run = run_validate(dir, {"--benchmark", benchmark, "-r", "system,planted=" + planted, "-d", "32",
                                        "-n", "1", "-t", "0.5", "--frames", "1,2,100"});
    ASSERT_EQ(describe(run), "exit 1") << run.err;
    EXPECT_NE(run.err.find("dummy 640x480 32bpp none 1 frame 2 on planted: differing pixels: 1"), std::string::npos)
        << run.err;

    nlohmann::json validation = nlohmann::json::parse(read_file(dir.file("out/validation.json")));
    EXPECT_EQ(comparison(validation, "dummy 640x480 32bpp none 1", 1).at("result"), "same");
    for (int frame : {2, 100}) {
        nlohmann::json row = comparison(validation, "dummy 640x480 32bpp none 1", frame);
        EXPECT_EQ(row.at("result"), "differs");
        EXPECT_EQ(row.at("differing_pixels"), 1);
        EXPECT_EQ(row.at("largest_difference"), 255);
        EXPECT_EQ(row.at("region"), (nlohmann::json{{"left", 3}, {"top", 2}, {"right", 3}, {"bottom", 2}}));
        sweep::RgbImage marked = sweep::read_ppm(dir.file("out/dummy-640x480-32bpp-none-1/") +
                                                 row.at("note").get<std::string>());
        size_t at = 3u * (2 * 640 + 3);
        EXPECT_EQ(marked.rgb.substr(at, 3), std::string("\xff\x00\x00", 3));
    }
}

TEST(Validate, RefusesOneRuntimeAndImpossibleFrames)
{
    TempDir dir;
    ProgramRun one = run_validate(dir, {"--benchmark", BENCHMARK_EXECUTABLE, "-r", "system"});
    EXPECT_EQ(describe(one), "exit 2");
    EXPECT_NE(one.err.find("needs two or more"), std::string::npos) << one.err;
    ProgramRun zero = run_validate(dir, {"--benchmark", BENCHMARK_EXECUTABLE, "--frames", "0"});
    EXPECT_EQ(describe(zero), "exit 2");
    EXPECT_NE(zero.err.find("frames are counted from 1"), std::string::npos) << zero.err;
    // One placement drawn by several sprites is no comparison of runtimes.
    std::string again = alt_runtime(dir);
    // run_validate gives the first image.
    ProgramRun images = run_validate(dir, {"--benchmark", BENCHMARK_EXECUTABLE, "-r", "system,again=" + again,
                                           "--image", "other=" SPRITE_IMAGE});
    EXPECT_EQ(describe(images), "exit 2");
    EXPECT_NE(images.err.find("validate runs one sprite image on every runtime"), std::string::npos) << images.err;
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

// A second validation into the same directory is refused; with --force it
// replaces the earlier one's files and configuration directories and leaves
// everything else.
TEST(Validate, AnEarlierValidationIsReplacedOnlyWithForce)
{
    TempDir dir;
    std::string again = alt_runtime(dir);
    const std::vector<std::string> arguments = {
        "--benchmark", BENCHMARK_EXECUTABLE, "-r", "system,again=" + again, "-d", "8", "-n", "20", "-t",
        "0.5",         "--frames",           "1"};
    ASSERT_EQ(describe(run_validate(dir, arguments)), "exit 0");
    write_file(dir.file("out/dummy-640x480-8bpp-none-20/system/stale.ppm"), "stale");
    write_file(dir.file("out/notes.txt"), "mine");

    ProgramRun refused = run_validate(dir, arguments);
    EXPECT_EQ(describe(refused), "exit 2");
    EXPECT_NE(refused.err.find("is not empty; give --force to replace an earlier validation's files there"),
              std::string::npos)
        << refused.err;

    std::vector<std::string> forced = arguments;
    forced.push_back("--force");
    ASSERT_EQ(describe(run_validate(dir, forced)), "exit 0");
    EXPECT_FALSE(fs::exists(dir.file("out/dummy-640x480-8bpp-none-20/system/stale.ppm")));
    EXPECT_TRUE(fs::exists(dir.file("out/dummy-640x480-8bpp-none-20/system/frame-1.ppm")));
    EXPECT_EQ(read_file(dir.file("out/notes.txt")), "mine");
}

namespace {

struct ProgramValidationCase {
    const char *name;
    const char *frames;
    const char *differ_from; // the frame the stand-in draws apart from on "again", or nullptr
    int exit_status;
    const char *result; // the verdict of "again" against "system"
    int first_frame;    // 0 when identical
    const char *line;   // that verdict's line on the terminal
};

void PrintTo(const ProgramValidationCase &c, std::ostream *out)
{
    *out << c.name;
}

class ValidateProgram : public ::testing::TestWithParam<ProgramValidationCase> {};

int count_of(const std::string &text, const std::string &part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// A program on two runtimes, one of which draws a 4x4 square more from a
// given frame: identical frames pass; otherwise the first frame that
// differs (in frame order, not as given) is named with its share of
// pixels and its difference image, on the terminal, in the JSON and on
// the page. The scripted click reaches the program in both runs.
TEST_P(ValidateProgram, NamesTheFirstDifferingFrameWithItsShare)
{
    const ProgramValidationCase &c = GetParam();
    TempDir dir;
    std::string again = alt_runtime(dir);
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    std::string command = std::string("game=@") + dir.file("game") + " " + PACED_GAME + " heeds level.dat";
    if (c.differ_from)
        command += std::string(" differ-on=/alt:") + c.differ_from;
    const std::string script = "3:click=10x20";
    ProgramRun run = run_validate(dir, {"--program", command, "-r", "system,again=" + again, "--frames", c.frames,
                                        "--input", script});
    ASSERT_EQ(describe(run), "exit " + std::to_string(c.exit_status)) << run.err;
    EXPECT_NE(run.out.find(std::string(c.line) + "\n"), std::string::npos) << run.out;

    nlohmann::json validation = nlohmann::json::parse(read_file(dir.file("out/validation.json")));
    EXPECT_EQ(validation.at("input"), script);
    ASSERT_EQ(validation.at("verdicts").size(), 1u);
    const nlohmann::json &verdict = validation.at("verdicts").at(0);
    EXPECT_EQ(verdict.at("configuration"), "game dummy");
    EXPECT_EQ(verdict.at("runtime"), "again");
    EXPECT_EQ(verdict.at("result"), c.result);
    std::string page = read_file(dir.file("out/validation.html"));
    if (c.first_frame == 0) {
        EXPECT_TRUE(verdict.at("first_frame").is_null());
        EXPECT_TRUE(verdict.at("difference_image").is_null());
        EXPECT_EQ(count_of(page, "src=\"data:image/png;base64,"), 1) << "the last frame, as both drew it";
    } else {
        EXPECT_EQ(verdict.at("first_frame"), c.first_frame);
        EXPECT_EQ(verdict.at("differing_pixels"), 16);
        EXPECT_EQ(verdict.at("pixels"), 64 * 48);
        EXPECT_NEAR(verdict.at("differing_percent").get<double>(), 100.0 * 16 / (64 * 48), 1e-9);
        std::string image = "diff-again-frame-" + std::to_string(c.first_frame) + ".ppm";
        EXPECT_EQ(verdict.at("difference_image"), image);
        sweep::RgbImage marked = sweep::read_ppm(dir.file("out/game-dummy/") + image);
        ASSERT_EQ(marked.width, 64);
        for (int y = 18; y < 26; ++y)
            for (int x = 8; x < 16; ++x) {
                bool square = x >= 10 && x < 14 && y >= 20 && y < 24;
                std::string pixel = marked.rgb.substr(3u * static_cast<size_t>(y * 64 + x), 3);
                EXPECT_EQ(pixel == std::string("\xff\x00\x00", 3), square) << x << "," << y;
            }
        EXPECT_EQ(count_of(page, "src=\"data:image/png;base64,"), 3) << "both captures and the difference";
        EXPECT_NE(page.find("First differs at frame " + std::to_string(c.first_frame)), std::string::npos);
    }
    EXPECT_EQ(read_file(dir.file("game/events.log")),
              "after frame 3: button 1 at 10x20 down\nafter frame 4: button 1 at 10x20 up\n"
              "after frame 3: button 1 at 10x20 down\nafter frame 4: button 1 at 10x20 up\n")
        << "the click reaches the program on each runtime";
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, ValidateProgram,
    ::testing::Values(
        ProgramValidationCase{"identical", "2,5", nullptr, 0, "identical", 0,
                              "game dummy: again drew the same pixels as system in all 2 frames compared"},
        ProgramValidationCase{
            "differs_from_a_later_frame", "6,2,4", "4", 1, "differs", 4,
            "game dummy: again first differs from system at frame 4: 0.521 % of its pixels (16 "
            "of 3072), 0 of them slightly (by at most 8 of 255 in every channel); difference image "
            "game-dummy/diff-again-frame-4.ppm"},
        ProgramValidationCase{
            "differs_from_the_first_frame", "5,1", "1", 1, "differs", 1,
            "game dummy: again first differs from system at frame 1: 0.521 % of its pixels (16 "
            "of 3072), 0 of them slightly (by at most 8 of 255 in every channel); difference image "
            "game-dummy/diff-again-frame-1.ppm"}));

// A program whose colours follow the clock to the microsecond draws each
// frame the same in two runs on one library: programs run on the virtual
// clock from a fixed start, which the JSON and the page state.
TEST(ValidateProgramClock, AProgramDrawingByTheClockDrawsTheSameInEveryRun)
{
    TempDir dir;
    std::string again = alt_runtime(dir);
    fs::create_directory(dir.file("game"));
    write_file(dir.file("game/level.dat"), "1\n");
    ProgramRun run = run_validate(dir, {"--program",
                                        "game=@" + dir.file("game") + " " + PACED_GAME + " heeds level.dat fades",
                                        "-r", "system,again=" + again, "--frames", "2,5"});
    ASSERT_EQ(describe(run), "exit 0") << run.out << run.err;
    EXPECT_NE(run.out.find("game dummy: again drew the same pixels as system in all 2 frames compared\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(sweep::read_ppm(dir.file("out/game-dummy/system/frame-2.ppm")).rgb,
              sweep::read_ppm(dir.file("out/game-dummy/system/frame-5.ppm")).rgb)
        << "the colour moves with the clock";

    nlohmann::json validation = nlohmann::json::parse(read_file(dir.file("out/validation.json")));
    EXPECT_EQ(validation.at("clock"), (nlohmann::json{{"virtual_fps", 60}, {"start", 946684800}}));
    const std::string stated = "a virtual clock of 60 frames a second from 2000-01-01 00:00:00 UTC";
    EXPECT_NE(read_file(dir.file("out/validation.md")).find("- Programs' clock: " + stated + "\n"),
              std::string::npos);
    EXPECT_NE(read_file(dir.file("out/validation.html")).find("<dt>Programs&#39; clock</dt><dd>" + stated),
              std::string::npos);
}

// What validate refuses of a program before anything runs.
TEST(ValidateProgramRefusal, RefusesWhatCouldChangeNoFrameCompared)
{
    TempDir dir;
    std::string again = alt_runtime(dir);
    std::string game = std::string("game=") + PACED_GAME + " heeds level.dat";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames", "2,6", "--input", "6:key=a"}, "--input 6:key=a: the run presents 6 frames"},
        {{"--frames", "2", "-d", "8,16"}, "a program takes no depth axis"},
        {{"--frames", "2", "--input", "1:key=ENTER"}, "\"ENTER\" is no key"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = {"--program", game, "-r", "system,again=" + again};
        arguments.insert(arguments.end(), c.first.begin(), c.first.end());
        ProgramRun run = run_validate(dir, arguments);
        EXPECT_EQ(describe(run), "exit 2") << c.second;
        EXPECT_NE(run.err.find(c.second), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }
}

namespace {

// The verdict of runtime against the first in a validation's JSON.
nlohmann::json verdict_of(const nlohmann::json &validation, const std::string &runtime)
{
    for (const nlohmann::json &verdict : validation.at("verdicts"))
        if (verdict.at("runtime") == runtime)
            return verdict;
    throw std::runtime_error("no verdict of " + runtime);
}

} // namespace

// A real SDL 1.2 game from Debian validated at frames 50 and 150, on its
// title screen and, after a click on "One player", in play: a second run
// on the same library draws every frame the same (its frames are the same
// work in every run), a play frame is not the title's, and on
// sdl12-compat, where installed, each frame gets a verdict with its
// captures. Debian installs the game set-group-ID, which keeps the probe
// out: the test validates a copy.
TEST(ValidateDebianGame, CircusLinuxOnBothRuntimesOnItsTitleAndInPlay)
{
    const char *game = "/usr/games/circuslinux";
    if (!fs::exists(game))
        GTEST_SKIP() << "circuslinux is not installed (Debian package circuslinux)";
    TempDir dir;
    std::string circus = copy_without_set_id(dir, game);
    std::string runtimes = "system,again=" + alt_runtime(dir);
    const std::string compat_dir = "/usr/lib/" SPRITEBENCH_TEST_ARCHITECTURE "/sdl12-compat";
    bool compat = fs::exists(compat_dir + "/libSDL-1.2.so.0");
    if (compat)
        runtimes += ",sdl12-compat=" + compat_dir;
    std::vector<std::string> arguments = {"--program", "circus=" + circus, "-r", runtimes, "--frames", "50,150"};
    std::map<std::string, sweep::RgbImage> frame_150;
    for (const char *input : {"", "60:click=130x296"}) {
        SCOPED_TRACE(*input ? "in play" : "on the title screen");
        std::vector<std::string> argv = arguments;
        if (*input)
            argv.insert(argv.end(), {"--input", input, "--force"});
        ProgramRun run = run_process(
            [&] {
                std::vector<std::string> full = {SWEEP_EXECUTABLE, "validate", "-o", dir.file("out")};
                full.insert(full.end(), argv.begin(), argv.end());
                return full;
            }(),
            {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", dir.path}}, dir.path);
        ASSERT_TRUE(run.exit_status == 0 || run.exit_status == 1) << describe(run) << run.err;
        nlohmann::json validation = nlohmann::json::parse(read_file(dir.file("out/validation.json")));
        EXPECT_EQ(verdict_of(validation, "again").at("result"), "identical");
        if (compat) {
            nlohmann::json verdict = verdict_of(validation, "sdl12-compat");
            ASSERT_NE(verdict.at("result"), "missing") << verdict;
            if (verdict.at("result") == "differs") {
                EXPECT_GT(verdict.at("differing_pixels").get<long>(), 0);
                EXPECT_TRUE(
                    fs::exists(dir.file("out/circus-dummy/") + verdict.at("difference_image").get<std::string>()));
            }
            EXPECT_EQ(run.exit_status, verdict.at("result") == "identical" ? 0 : 1);
        }
        for (const char *runtime : {"system", "again"})
            for (const char *frame : {"frame-50.ppm", "frame-150.ppm"})
                EXPECT_EQ(sweep::read_ppm(dir.file("out/circus-dummy/") + runtime + "/" + frame).width, 640);
        frame_150[input] = sweep::read_ppm(dir.file("out/circus-dummy/system/frame-150.ppm"));
    }
    sweep::ImageDifference play = sweep::compare_images(frame_150[""], frame_150["60:click=130x296"]);
    EXPECT_GT(play.differing_pixels, play.pixels / 2) << "frame 150 after the click is not the title screen";
}
