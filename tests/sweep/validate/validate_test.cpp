// spritebench-sweep validate against the real benchmark on the dummy
// driver: two runtimes that are one library agree; a runtime that draws one
// pixel wrong is found, counted and located; bad input is refused.
#include <filesystem>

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
