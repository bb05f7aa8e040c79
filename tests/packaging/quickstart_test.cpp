// The quick start, run on a small project of the same shape: "bench" builds
// the benchmark alone and shows its report, "test" builds the rest and names
// each skipped test with its reason, which ctest itself never shows.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// A target "spritebench" that makes a benchmark reporting a frame rate when
// SIGTERM ends it, another built only with everything, a test that passes
// and two that skip: one as GoogleTest does, one by its exit status.
const char *const fixture_project = R"cmake(cmake_minimum_required(VERSION 3.16)
project(fixture NONE)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/spritebench
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/benchmark.sh ${CMAKE_BINARY_DIR}/spritebench)
add_custom_target(spritebench ALL DEPENDS ${CMAKE_BINARY_DIR}/spritebench)
add_custom_target(test_programs ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/test-programs-built)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.NeedsAWindow COMMAND sh -c "echo 'Running main()'; echo 'window_test.cpp:9: Skipped'; echo 'Xvfb is <missing> & so is xdotool'; echo '[  SKIPPED ] Suite.NeedsAWindow (0 ms)'")
set_tests_properties(Suite.NeedsAWindow PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME Example.Check COMMAND sh -c "echo 'gnuplot is not installed' >&2; exit 77")
set_tests_properties(Example.Check PROPERTIES SKIP_RETURN_CODE 77)
)cmake";

const char *const fixture_benchmark = "#!/bin/sh\n"
                                      "trap 'echo \"123.45 frames per second\" > stdout.txt; exit 0' TERM\n"
                                      "while :; do sleep 0.1; done\n";

void write_executable(const std::string &path, const std::string &text)
{
    write_file(path, text);
    chmod(path.c_str(), 0755);
}

// The project with the quick start at the same place as in this tree, and
// a dpkg-query that finds every package installed, so nothing is installed.
struct QuickStart {
    TempDir dir;
    std::string script;

    QuickStart()
    {
        fs::path relative = fs::path(QUICKSTART_SCRIPT).lexically_relative(PROJECT_SOURCE_DIR);
        script = dir.file(relative.string());
        fs::create_directories(fs::path(script).parent_path());
        fs::copy_file(QUICKSTART_SCRIPT, script);
        write_file(dir.file("CMakeLists.txt"), fixture_project);
        write_executable(dir.file("benchmark.sh"), fixture_benchmark);
        fs::create_directory(dir.file("stubs"));
        write_executable(dir.file("stubs/dpkg-query"), "#!/bin/sh\nprintf 'install ok installed'\n");
    }

    ProgramRun run(const std::string &command) const
    {
        ProgramLaunch launch;
        launch.program = script;
        launch.arguments = {script, command};
        launch.directory = dir.path;
        const char *path = std::getenv("PATH");
        launch.environment = {{"PATH", dir.file("stubs") + ":" + (path ? path : "/usr/bin:/bin")},
                              {"SECONDS_TO_RUN", "1"}};
        launch.unset_environment = {"DISPLAY", "SPRITEBENCH_WERROR", "SDL_VIDEODRIVER"};
        launch.kill_after_seconds = 120;
        return run_program(launch);
    }
};

} // namespace

TEST(QuickStart, BenchBuildsOnlyTheBenchmarkAndShowsItsReport)
{
    QuickStart quick;
    ProgramRun run = quick.run("bench");
    ASSERT_TRUE(run.exited && run.exit_status == 0) << describe(run) << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("== build/stdout.txt\n123.45 frames per second\n"), std::string::npos) << run.out;
    EXPECT_TRUE(file_exists(quick.dir.file("build/spritebench")));
    EXPECT_FALSE(file_exists(quick.dir.file("build/test-programs-built"))) << run.out;
}

TEST(QuickStart, TestBuildsEverythingAndSaysWhyEachSkippedTestSkipped)
{
    QuickStart quick;
    ProgramRun run = quick.run("test");
    ASSERT_TRUE(run.exited && run.exit_status == 0) << describe(run) << "\n" << run.out << run.err;
    EXPECT_TRUE(file_exists(quick.dir.file("build/test-programs-built")));
    EXPECT_NE(run.out.find("Skipped Suite.NeedsAWindow: Xvfb is <missing> & so is xdotool\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Skipped Example.Check: gnuplot is not installed\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Skipped Suite.Passes"), std::string::npos) << run.out;
}
