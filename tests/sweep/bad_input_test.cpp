// Bad input to spritebench-sweep: one line on stderr, status 2, and no run
// and no output before it.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/sweep/process_support.h"

namespace {

// One row of the table: what to pass to the sweep and what its complaint must contain. The test
// fills in the rest of a valid command line, so a row lists only what matters to its error.
struct BadInputCase {
    // Also ends the test's name, so it must be unique in the table and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char *name;
    std::vector<std::string> arguments; // "@FIXTURES", "@EMPTY" are replaced
    std::string message_part;
    // Set on top of the inherited environment; an empty value unsets, as the DISPLAY row does to
    // hide a display the test machine may have.
    Environment environment;
};

// The table is built before any test has its scratch directory, so rows name places by marker and
// the test fills them in here. A marker may stand inside an argument: "system,@EMPTY" becomes
// "system," and the path of the empty directory. Only the first occurrence of each marker is
// replaced.
std::string substituted(std::string argument, const TempDir &dir)
{
    const std::pair<const char *, std::string> places[] = {
        {"@FIXTURES", FIXTURE_DIR},
        {"@EMPTY", dir.file("empty")},
    };
    for (const auto &place : places) {
        size_t at = argument.find(place.first);
        if (at != std::string::npos)
            argument.replace(at, std::string(place.first).size(), place.second);
    }
    return argument;
}

// Matches whole arguments only, so "--counts=-1" is not found as "--counts".
bool has(const std::vector<std::string> &arguments, const std::string &word)
{
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// GoogleTest finds this through the namespace of BadInputCase, so it has to stay beside the type;
// failures then show the row's name instead of raw bytes.
void PrintTo(const BadInputCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, OneLineStatusTwoAndNothingRan)
{
    const BadInputCase &c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir.file("empty"));
    // A working benchmark with its image, so that the row's own argument is the only thing wrong
    // and a sweep that wrongly went ahead would leave a log.
    std::string fake = write_fake_benchmark(dir.file("spritebench"));
    write_file(dir.file("icon.bmp"), "BM");

    std::vector<std::string> argv = {SWEEP_EXECUTABLE};
    for (const std::string &argument : c.arguments)
        argv.push_back(substituted(argument, dir));
    // compare reads finished summaries, so the options of a sweep are not added to its rows.
    if (!has(c.arguments, "compare")) {
        if (!has(c.arguments, "--benchmark"))
            argv.insert(argv.end(), {"--benchmark", fake});
        if (!has(c.arguments, "-o"))
            argv.insert(argv.end(), {"-o", dir.file("out")});
        // Keeps the sweep short if bad input is accepted after all.
        const std::pair<const char *, const char *> short_sweep[] = {{"-t", "0.05"}, {"--runs", "1"}, {"--warmups", "0"}};
        for (const auto &option : short_sweep) {
            bool given = std::any_of(c.arguments.begin(), c.arguments.end(), [&](const std::string &argument) {
                // Compares the start of the argument, so "--warmups=-1" counts as giving --warmups
                // and no second value is added. "--timeout" does not start with "-t", so its row
                // still gets the short run time.
                return argument.rfind(option.first, 0) == 0;
            });
            if (!given)
                argv.insert(argv.end(), {option.first, option.second});
        }
    }
    Environment environment = c.environment;
    environment.push_back({"FAKE_LOG", dir.file("log")});

    ProgramRun result = run_process(argv, environment, dir.path);
    EXPECT_EQ(result.exit_status, 2) << result.err;
    std::vector<std::string> lines = lines_of(result.err);
    // Stops the test here, because the checks below read lines[0].
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("spritebench-sweep: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
    EXPECT_EQ(result.out, "");
    // The fake logs each start, so an empty log shows that not even a warmup began.
    EXPECT_EQ(read_file(dir.file("log")), "") << "the benchmark ran";
    // The input must be refused before the output directory is made. The row with its own -o never
    // names this path, so there the check holds by itself.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

// Lists mix good and bad values, as in "8,256", to show that a good first entry does not hide a
// later bad one. The seed rows sit just outside both ends of the range: -1, and 4294967296, one
// more than the largest 32-bit number. A new row should hold a single error, since the test
// accepts only one line on stderr.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadInputCase{"unknown_option", {"--bogus"}, "--bogus", {}},
        BadInputCase{"depth_zero", {"-d", "0"}, "depth 0 is impossible", {}},
        BadInputCase{"depth_too_deep", {"-d", "8,256"}, "depth 256 is impossible", {}},
        BadInputCase{"depth_not_a_number", {"-d", "8,deep"}, "\"deep\" is not a whole number", {}},
        BadInputCase{"count_minus_one", {"--counts=-1"}, "sprite count -1 is impossible", {}},
        BadInputCase{"count_minus_one_in_a_list", {"-n", "10,-1"}, "sprite count -1 is impossible", {}},
        BadInputCase{"zero_run_time", {"-t", "0"}, "--time must be more than 0", {}},
        BadInputCase{"run_time_not_a_number", {"-t", "soon"}, "soon", {}},
        BadInputCase{"zero_runs", {"--runs", "0"}, "--runs must be at least 1", {}},
        BadInputCase{"negative_warmups", {"--warmups=-1"}, "--warmups must be 0 or more", {}},
        BadInputCase{"zero_timeout", {"--timeout", "0"}, "--timeout must be more than 0", {}},
        BadInputCase{"unknown_flag", {"-f", "none,hw+turbo"}, "\"hw+turbo\"", {}},
        BadInputCase{"size_without_x", {"-s", "640by480"}, "\"640by480\"", {}},
        BadInputCase{"size_zero_wide", {"-s", "0x480"}, "\"0x480\"", {}},
        BadInputCase{"unknown_driver", {"--drivers", "vga"}, "\"vga\"", {}},
        BadInputCase{"x11_without_display", {"--drivers", "x11"}, "DISPLAY", {{"DISPLAY", ""}}},
        BadInputCase{"runtime_dir_without_sdl", {"-r", "system,@EMPTY"}, "holds no libSDL-1.2.so.0", {}},
        BadInputCase{"runtime_dir_missing", {"-r", "lost=/nonexistent/lib"}, "holds no libSDL-1.2.so.0", {}},
        BadInputCase{"runtime_named_twice", {"-r", "system,system"}, "two runtimes are named \"system\"", {}},
        BadInputCase{"missing_benchmark", {"--benchmark", "/nonexistent/spritebench"}, "benchmark executable", {}},
        BadInputCase{"missing_image", {"--image", "/nonexistent/icon.bmp"}, "sprite image", {}},
        BadInputCase{"output_cannot_be_written", {"-o", "/proc/sweep-output"}, "output directory", {}},
        BadInputCase{"placement_seed_negative", {"--placement-seed", "-1"},
                     "--placement-seed \"-1\" is not a whole number from 0 to 4294967295", {}},
        BadInputCase{"placement_seed_past_32_bits", {"--placement-seed", "4294967296"},
                     "--placement-seed \"4294967296\" is not a whole number", {}},
        BadInputCase{"probe_missing", {"--frame-times", "--probe", "/nonexistent/probe.so"},
                     "frame probe \"/nonexistent/probe.so\" does not exist", {}},
        BadInputCase{"compare_one_file", {"compare", "@FIXTURES/baseline.json"}, "at least two", {}},
        BadInputCase{"compare_malformed",
                     {"compare", "@FIXTURES/malformed.json", "@FIXTURES/baseline.json"},
                     "malformed.json: not JSON",
                     {}},
        BadInputCase{"compare_foreign",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/foreign.json"},
                     "foreign.json: not a spritebench-sweep summary",
                     {}},
        BadInputCase{"compare_missing_file",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/none.json"},
                     "none.json: No such file or directory",
                     {}},
        BadInputCase{"compare_gate_out_of_range",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--fail-if-slower", "150"},
                     "--fail-if-slower",
                     {}}),
    [](const ::testing::TestParamInfo<BadInputCase> &info) { return std::string(info.param.name); });

} // namespace
