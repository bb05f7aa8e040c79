// Bad input to spritebench-sweep: one line on stderr, status 2, and no run
// and no output before it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/process_support.h"

namespace {

// One row of the table. The name becomes part of the test's name, so it has to be unique and hold
// only letters, digits and underscores. The arguments are those of the program without the
// executable; the test adds what a sweep needs besides. The message part is looked for anywhere in
// the one line on stderr, so it should be specific enough that another refusal cannot match it.
struct BadInputCase {
    const char *name;
    std::vector<std::string> arguments; // "@FIXTURES", "@EMPTY", "@DIR" are replaced
    std::string message_part;
    Environment environment;
};

// Takes the argument by value and edits that copy, so the table's rows stay as they are. "a=@FAKE"
// becomes "a=" and the path of the fake benchmark in this test's directory. An @ that starts none
// of the places is kept, as in "g=@/nonexistent @FAKE", where only the second one is replaced.
std::string substituted(std::string argument, const TempDir &dir)
{
    const std::pair<const char *, std::string> places[] = {
        {"@FIXTURES", FIXTURE_DIR},
        {"@EMPTY", dir.file("empty")},
        {"@FAKE", dir.file("spritebench")},
        {"@DIR", dir.path},
    };
    for (const auto &place : places) {
        // Only the first occurrence of each place is replaced; a row that names one twice in the
        // same argument would keep the second as it is.
        size_t at = argument.find(place.first);
        if (at != std::string::npos)
            argument.replace(at, std::string(place.first).size(), place.second);
    }
    return argument;
}

// Matches whole arguments only: "--benchmark" is found when its value is a separate argument, not
// when written as "--benchmark=x". Rows that bring their own --benchmark or -o therefore have to
// use the separate form, or the test would add a second one.
bool has(const std::vector<std::string> &arguments, const std::string &word)
{
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInputCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const BadInputCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

// Things that are not what they are given as: a FIFO, a summary nested far
// deeper than any summary, one larger than any sweep writes, a script
// without a sprite image beside it.
void make_hostile_files(const TempDir &dir)
{
    // Nothing ever writes to this FIFO, so a plain open for reading would block. The rows that use
    // it need the program to look at the file's type first.
    mkfifo(dir.file("fifo").c_str(), 0600);
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // to refuse it. A parser that recursed once per level would go 100000 calls deep, against the
    // 64 levels the message names.
    write_file(dir.file("deep.json"), std::string(100000, '[') + std::string(100000, ']'));
    // The file has to exist first, because truncate does not create one.
    write_file(dir.file("big.json"), "{}");
    // 64 << 20 is 67108864 bytes, 64 MiB, so this is one byte past the limit in the expected
    // message. Extending a file this way leaves a hole that takes hardly any disk space on common
    // file systems.
    truncate(dir.file("big.json").c_str(), (64 << 20) + 1);
    // The scripts get a directory of their own because the test puts icon.bmp directly into dir.
    // Beside that image, bench.sh would not be a script without one.
    std::filesystem::create_directory(dir.file("scripts"));
    write_script(dir.file("scripts/bench.sh"), "exit 0\n");
    write_script(dir.file("scripts/setgid"), "exit 0\n");
    // 02000 is the set-group-ID bit, on top of the usual 0755. It is set after the content is
    // written, since writing to a file can clear it.
    chmod(dir.file("scripts/setgid").c_str(), 02755);
}

// Runs one row. It lays out the files the places stand for, builds the command line from the row's
// arguments, fills in whatever else a sweep needs, and runs the program once. A row then passes
// only if all of it holds: status 2, one line on stderr with the program's name in front and the
// expected part in it, nothing on stdout, nothing in the fake benchmark's log, and no out in the
// directory. Each row has a fresh directory, so no row sees another's files.
TEST_P(BadInput, OneLineStatusTwoAndNothingRan)
{
    const BadInputCase &c = GetParam();
    TempDir dir;
    // Serves several rows: as a runtime without SDL, as a directory given for an image and as one
    // given for a summary.
    std::filesystem::create_directory(dir.file("empty"));
    std::string fake = write_fake_benchmark(dir.file("spritebench"));
    // Lies beside the fake benchmark, so the rows that are not about images do not fail for want
    // of one. Two bytes are enough here, as no row gets as far as a run.
    write_file(dir.file("icon.bmp"), "BM");
    make_hostile_files(dir);

    std::vector<std::string> argv = {SWEEP_EXECUTABLE};
    for (const std::string &argument : c.arguments)
        argv.push_back(substituted(argument, dir));
    // The compare and history commands take no benchmark and no sweep options; added there, these
    // would be bad input themselves and hide the row's own.
    if (!has(c.arguments, "compare") && !has(c.arguments, "history")) {
        // What the row leaves out is filled in with good values, so its own argument is the only
        // thing to complain about. What it gives is not repeated.
        if (!has(c.arguments, "--benchmark"))
            argv.insert(argv.end(), {"--benchmark", fake});
        if (!has(c.arguments, "-o"))
            argv.insert(argv.end(), {"-o", dir.file("out")});
        // Should a bad input be accepted after all, the sweep it starts is one run of 0.05
        // seconds, the shortest time allowed, without warmups.
        const std::pair<const char *, const char *> short_sweep[] = {{"-t", "0.05"},
                                                                     {"--runs", "1"},
                                                                     {"--warmups", "0"}};
        for (const auto &option : short_sweep) {
            // Compares the start of each argument, not the whole, so that "--warmups=-1" counts as
            // given just as "--warmups" does. "--timeout" and "--trace" are not mistaken for "-t",
            // since their second character is another dash.
            bool given = std::any_of(c.arguments.begin(), c.arguments.end(), [&](const std::string &argument) {
                return argument.rfind(option.first, 0) == 0;
            });
            if (!given)
                argv.insert(argv.end(), {option.first, option.second});
        }
    }
    Environment environment = c.environment;
    // The fake benchmark's log goes into this row's directory, where the check below looks for
    // traces of a run.
    environment.push_back({"FAKE_LOG", dir.file("log")});

    ProgramRun result = run_process(argv, environment, dir.path);
    EXPECT_EQ(result.exit_status, 2) << result.err;
    std::vector<std::string> lines = lines_of(result.err);
    // An ASSERT, because the checks after it read lines[0], which does not exist when stderr is
    // empty.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("spritebench-sweep: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(dir.file("log")), "") << "the benchmark ran";
    // The two history add rows give this same path as their --store, so for them the check means
    // that no store was created. For a sweep it is the output directory.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

// A row should be wrong in one way only, since the program stops with a single line. That is why
// most program rows also give one depth and one count: with "-d 8,16" the complaint would be about
// the depth axis instead. Several values sit just past a limit: 4294967296 is one more than the
// largest placement seed, and trace run 0 is one below the first. The lambda at the end names each
// test after its row, so a failure reads as Table/BadInput with the row's name and one row can be
// run alone with a filter.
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
        BadInputCase{"benchmark_named_twice",
                     {"--benchmark", "a=@FAKE", "--benchmark", "a=@FAKE"},
                     "two benchmarks are named \"a\"",
                     {}},
        BadInputCase{
            "program_without_name", {"--program", "@FAKE", "-d", "8", "-n", "1"}, "is not NAME=COMMAND", {}},
        BadInputCase{"program_without_command", {"--program", "g= ", "-d", "8", "-n", "1"}, "names no command", {}},
        BadInputCase{"program_not_in_path",
                     {"--program", "g=no-such-game-here", "-d", "8", "-n", "1"},
                     "\"no-such-game-here\" is not found in PATH",
                     {}},
        BadInputCase{"program_directory_missing",
                     {"--program", "g=@/nonexistent @FAKE", "-d", "8", "-n", "1"},
                     "directory \"/nonexistent\" is not a directory",
                     {}},
        BadInputCase{"program_named_as_benchmark",
                     {"--benchmark", "g=@FAKE", "--program", "g=@FAKE", "-d", "8", "-n", "1"},
                     "two benchmarks or programs are named \"g\"",
                     {}},
        BadInputCase{"program_with_several_depths",
                     {"--program", "g=@FAKE", "-d", "8,16", "-n", "1"},
                     "a program takes no depth axis",
                     {}},
        BadInputCase{"program_set_group_id",
                     {"--program", "g=@DIR/scripts/setgid", "-d", "8", "-n", "1"},
                     "is set-user-ID or set-group-ID",
                     {}},
        BadInputCase{"input_frame_zero", {"--input", "0:key=RETURN"}, "FRAME of 1 or more", {}},
        BadInputCase{"input_without_frame", {"--input", "key=RETURN"}, "is not FRAME:key=NAME", {}},
        BadInputCase{"input_unknown_key", {"--input", "5:key=ENTER"}, "\"ENTER\" is no key", {}},
        BadInputCase{"input_unknown_event", {"--input", "5:press=a"}, "an event is key=NAME or click=XxY", {}},
        BadInputCase{"input_click_without_y", {"--input", "5:click=10"}, "a click is click=XxY", {}},
        BadInputCase{"input_click_off_range", {"--input", "5:click=10x40000"}, "a click is click=XxY", {}},
        BadInputCase{"input_empty_event", {"--input", "5:key=a,"}, "is not FRAME:key=NAME", {}},
        BadInputCase{"cpu_list_backwards", {"--cpus", "3-1"}, "runs backwards", {}},
        BadInputCase{"cpu_not_allowed", {"--cpus", "1000"}, "is not one this sweep may run on", {}},
        BadInputCase{"missing_image", {"--image", "/nonexistent/icon.bmp"}, "sprite image", {}},
        BadInputCase{"output_cannot_be_written", {"-o", "/proc/sweep-output"}, "output directory", {}},
        BadInputCase{"placement_seed_negative",
                     {"--placement-seed", "-1"},
                     "--placement-seed \"-1\" is not a whole number from 0 to 4294967295",
                     {}},
        BadInputCase{"placement_seed_past_32_bits",
                     {"--placement-seed", "4294967296"},
                     "--placement-seed \"4294967296\" is not a whole number",
                     {}},
        BadInputCase{
            "trace_not_a_run", {"--trace", "fastest"}, "--trace \"fastest\" is not slowest, median or a run", {}},
        BadInputCase{"trace_run_zero", {"--trace", "0"}, "--trace \"0\" is not slowest, median or a run", {}},
        BadInputCase{"trace_run_with_junk", {"--trace", "2x"}, "--trace \"2x\" is not", {}},
        BadInputCase{"until_zero", {"--until", "0"}, "--until takes a percentage above 0 and below 100", {}},
        BadInputCase{
            "max_time_without_until", {"--max-time", "60"}, "--max-time bounds the rounds that --until", {}},
        BadInputCase{"until_comparing_nothing",
                     {"-r", "system", "--until", "2"},
                     "this matrix compares nothing: give two benchmarks, images or runtimes",
                     {}},
        BadInputCase{"stutter_ms_negative", {"--stutter-ms", "-1"}, "--stutter-ms takes milliseconds", {}},
        BadInputCase{
            "startup_timeout_zero", {"--startup-timeout", "0"}, "--startup-timeout must be more than 0", {}},
        BadInputCase{"probe_missing",
                     {"--frame-times", "--probe", "/nonexistent/probe.so"},
                     "frame probe \"/nonexistent/probe.so\" does not exist",
                     {}},
        BadInputCase{"probe_not_a_shared_object",
                     {"--frame-times", "--probe", "/etc/passwd"},
                     "frame probe \"/etc/passwd\" does not load: /etc/passwd: invalid ELF header",
                     {}},
        BadInputCase{"probe_a_script", {"--placement-seed", "1", "--probe", "@FAKE"}, "does not load", {}},
        BadInputCase{"probe_empty", {"--frame-times", "--probe", ""}, "--probe: an empty value names nothing", {}},
        BadInputCase{"cpus_empty", {"--cpus", ""}, "--cpus: an empty value names nothing", {}},
        BadInputCase{"output_empty", {"-o", ""}, "--output: an empty value names nothing", {}},
        BadInputCase{"compare_json_empty",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--json", ""},
                     "--json: an empty value names nothing",
                     {}},
        BadInputCase{"compare_markdown_empty",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--markdown", ""},
                     "--markdown: an empty value names nothing",
                     {}},
        BadInputCase{"compare_html_empty",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--html", ""},
                     "--html: an empty value names nothing",
                     {}},
        BadInputCase{"run_time_below_the_minimum", {"-t", "0.001"}, "the minimum is 0.05 seconds", {}},
        BadInputCase{"run_time_far_below_the_minimum", {"-t", "1e-9"}, "the minimum is 0.05 seconds", {}},
        BadInputCase{"negative_seed", {"--seed", "-5"}, "--seed \"-5\" is not a whole number", {}},
        BadInputCase{"image_a_device", {"--image", "/dev/zero"}, "\"/dev/zero\" is a device", {}},
        BadInputCase{"image_a_fifo", {"--image", "@DIR/fifo"}, "fifo\" is a FIFO", {}},
        BadInputCase{"image_a_directory", {"--image", "@EMPTY"}, "empty\" is a directory", {}},
        BadInputCase{"two_images_one_name",
                     {"--image", "a=@DIR/icon.bmp", "--image", "a=@DIR/spritebench"},
                     "two sprite images are named \"a\"",
                     {}},
        BadInputCase{"image_empty_name", {"--image", "=@DIR/icon.bmp"}, "has an empty name", {}},
        BadInputCase{"script_without_image",
                     {"--benchmark", "@DIR/scripts/bench.sh"},
                     "bench.sh\" and in its ../share/spritebench; give it with --image",
                     {}},
        BadInputCase{"env_not_a_name", {"--env", "1X=2"}, "--env \"1X=2\" is not NAME or NAME=VALUE", {}},
        BadInputCase{"env_a_driver_variable",
                     {"--env", "SDL_VIDEODRIVER=x11"},
                     "--env SDL_VIDEODRIVER: the sweep sets it for each run itself",
                     {}},
        BadInputCase{"env_a_probe_variable",
                     {"--env", "SPRITEBENCH_PROBE_SEED=3"},
                     "--env SPRITEBENCH_PROBE_SEED: the sweep sets it",
                     {}},
        BadInputCase{"env_empty_value", {"--env", "COLOUR="}, "--env COLOUR=: give a value", {}},
        BadInputCase{"env_not_in_the_sweeps",
                     {"--env", "SPRITEBENCH_TEST_UNSET"},
                     "the sweep's environment has no SPRITEBENCH_TEST_UNSET to pass on",
                     {{"SPRITEBENCH_TEST_UNSET", ""}}},
        BadInputCase{"env_twice", {"--env", "A=1", "--env", "A=2"}, "--env A is given twice", {}},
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
        BadInputCase{"compare_by_with_two_files",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--by", "runtime"},
                     "within one summary",
                     {}},
        BadInputCase{
            "compare_by_unknown_axis", {"compare", "@FIXTURES/baseline.json", "--by", "colour"}, "--by", {}},
        BadInputCase{"compare_by_one_value",
                     {"compare", "@FIXTURES/baseline.json", "--by", "benchmark"},
                     "holds one benchmark",
                     {}},
        BadInputCase{
            "compare_directory", {"compare", "@FIXTURES/baseline.json", "@EMPTY"}, "empty: is a directory", {}},
        BadInputCase{"compare_fifo", {"compare", "@FIXTURES/baseline.json", "@DIR/fifo"}, "fifo: is a FIFO", {}},
        BadInputCase{"compare_nested_too_deep",
                     {"compare", "@FIXTURES/baseline.json", "@DIR/deep.json"},
                     "deep.json: not a spritebench-sweep summary (nested more than 64 levels deep)",
                     {}},
        BadInputCase{"compare_too_large",
                     {"compare", "@FIXTURES/baseline.json", "@DIR/big.json"},
                     "big.json: larger than 64 MiB",
                     {}},
        BadInputCase{"compare_other_schema_version",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/future_version.json"},
                     "future_version.json: malformed summary: schema version 99 is not",
                     {}},
        BadInputCase{"compare_gate_out_of_range",
                     {"compare", "@FIXTURES/baseline.json", "@FIXTURES/other.json", "--fail-if-slower", "150"},
                     "--fail-if-slower",
                     {}},
        BadInputCase{"history_unknown_action", {"history", "prune"}, "prune", {}},
        BadInputCase{"history_measure_empty",
                     {"history", "check", "--store", "@DIR/h.sqlite", "--measure", ""},
                     "--measure: an empty value names nothing",
                     {}},
        BadInputCase{"history_export_without_a_file",
                     {"history", "export", "--store", "@DIR/h.sqlite"},
                     "history export writes --json FILE, --csv FILE or both",
                     {}},
        BadInputCase{"history_gate_out_of_range",
                     {"history", "check", "--fail-if-slower", "150"},
                     "--fail-if-slower takes a percentage",
                     {}},
        BadInputCase{"history_commit_like_an_option",
                     {"history", "add", "@FIXTURES/baseline.json", "--commit=--output=x"},
                     "--commit \"--output=x\" is not a revision",
                     {}},
        BadInputCase{"history_add_not_a_summary",
                     {"history", "add", "@DIR/deep.json", "--store", "@DIR/out"},
                     "deep.json: not a spritebench-sweep summary",
                     {}},
        BadInputCase{"history_add_fifo", {"history", "add", "@DIR/fifo", "--store", "@DIR/out"}, "is a FIFO", {}}),
    [](const ::testing::TestParamInfo<BadInputCase> &test) { return std::string(test.param.name); });

} // namespace
