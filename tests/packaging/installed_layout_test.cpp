// The sweep as installed: under any prefix it finds bin/spritebench beside
// itself and the sprite in share/spritebench/, as in a build tree it finds
// both beside itself; it says its version and records it in the summary.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Copies the built sweep, benchmark, sprite and probe into an empty prefix, runs the copied sweep
// from a separate work directory, and reads the paths it settled on out of its summary.json. The
// paths in the table are relative to that prefix, and place() creates the directories they need
// before run_in() starts the copy. Two more tests run the sweep without a sprite, where it has to
// fail before it writes output, and ask the built sweep for its version.
struct Layout {
    const char *name;
    const char *sweep;     // where the sweep goes, relative to the prefix
    const char *benchmark; // likewise the benchmark
    const char *image;     // and the sprite; nullptr for none
    const char *probe;     // and the frame probe
};

void PrintTo(const Layout &layout, std::ostream *out)
{
    *out << layout.name;
}

// Copies, not links: the sweep finds itself through /proc/self/exe, which
// resolves links.
void place(const std::string &from, const fs::path &to)
{
    fs::create_directories(to.parent_path());
    // Permissions are copied along, so the programs stay executable. An existing target makes this
    // throw, so a path can be placed only once in a prefix.
    fs::copy_file(from, to);
}

ProgramRun run_in(const std::string &directory, const std::vector<std::string> &arguments)
{
    ProgramLaunch launch;
    // The first argument is both the program to start and its argv[0]; at() throws on an empty
    // list.
    launch.program = arguments.at(0);
    launch.arguments = arguments;
    launch.directory = directory;
    // SDL's dummy driver needs no display.
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    launch.kill_after_seconds = 120;
    return run_program(launch);
}

std::vector<std::string> short_sweep(const std::string &sweep)
{
    // One value each for -d, -n and -r and a single run without warm-ups keep this short. The
    // output directory is relative, so it appears in the directory given to run_in().
    return {sweep,       "-d", "8",  "-n",     "10",     "-t", "0.2", "--runs", "1",
            "--warmups", "0",  "-r", "system", "--seed", "1",  "-o",  "out"};
}

std::vector<std::string> with_frame_times(std::vector<std::string> arguments)
{
    arguments.push_back("--frame-times");
    return arguments;
}

} // namespace

class SweepLayout : public testing::TestWithParam<Layout> {};

TEST_P(SweepLayout, FindsTheBenchmarkAndImageByItself)
{
    const Layout &layout = GetParam();
    // Prefix and working directory differ, so a file found merely through the current directory
    // cannot pass for one found beside the sweep.
    TempDir prefix, work;
    fs::path root(prefix.path);
    place(SWEEP_EXECUTABLE, root / layout.sweep);
    place(BENCHMARK_EXECUTABLE, root / layout.benchmark);
    place(SPRITE_IMAGE, root / layout.image);
    place(PROBE_LIBRARY, root / layout.probe);

    ProgramRun run = run_in(work.path, with_frame_times(short_sweep((root / layout.sweep).string())));
    ASSERT_TRUE(run.exited && run.exit_status == 0) << describe(run) << "\n" << run.err;
    // parse() and at() throw on malformed text or a missing key, which fails the test instead of
    // comparing against null.
    nlohmann::json summary = nlohmann::json::parse(read_file(work.file("out/summary.json")));
    EXPECT_EQ(summary.at("version"), PROJECT_VERSION);
    EXPECT_EQ(summary.at("context").at("benchmark"), (root / layout.benchmark).string());
    // Strings are compared, not files: in the installed layout a path spelt
    // bin/../share/spritebench/icon.bmp would fail, although it leads to the same sprite.
    EXPECT_EQ(summary.at("context").at("image"), (root / layout.image).string());
    EXPECT_EQ(summary.at("context").at("probe"), (root / layout.probe).string());
    EXPECT_TRUE(summary.at("cells").at(0).contains("frame_times"));
}

// INSTALL_LIBDIR is a string literal; with "lib" the probe goes to
// lib/spritebench/libspritebench-probe.so.
INSTANTIATE_TEST_SUITE_P(Layouts, SweepLayout,
                         testing::Values(Layout{"build_tree", "spritebench-sweep", "spritebench", "icon.bmp",
                                                "libspritebench-probe.so"},
                                         Layout{"installed", "bin/spritebench-sweep", "bin/spritebench",
                                                "share/spritebench/icon.bmp",
                                                INSTALL_LIBDIR "/spritebench/libspritebench-probe.so"}),
                         [](const testing::TestParamInfo<Layout> &test) { return std::string(test.param.name); });

TEST(SweepLayoutWithoutImage, NamesTheImageBesideTheBenchmark)
{
    TempDir prefix, work;
    fs::path root(prefix.path);
    place(SWEEP_EXECUTABLE, root / "bin/spritebench-sweep");
    place(BENCHMARK_EXECUTABLE, root / "bin/spritebench");
    // The directory exists but holds no sprite, and the message is still expected to name the path
    // beside the benchmark.
    fs::create_directories(root / "share/spritebench");

    ProgramRun run = run_in(work.path, short_sweep((root / "bin/spritebench-sweep").string()));
    EXPECT_TRUE(run.exited && run.exit_status == 2) << describe(run);
    EXPECT_NE(run.err.find((root / "bin/icon.bmp").string()), std::string::npos) << run.err;
    // The refusal has to come before the output directory is created.
    EXPECT_FALSE(fs::exists(work.file("out")));
}

TEST(SweepVersion, IsTheProjectsVersion)
{
    TempDir work;
    ProgramRun run = run_in(work.path, {SWEEP_EXECUTABLE, "--version"});
    EXPECT_TRUE(run.exited && run.exit_status == 0) << describe(run);
    EXPECT_EQ(run.out, std::string("spritebench-sweep ") + PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}
