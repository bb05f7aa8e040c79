// The frame probe preloaded into the real benchmark, and into a small SDL
// program that presents known frames: frame counts, captures, the seed, and
// a report that stays as it is whatever the probe does or fails to do.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sweep/counted/callgrind_file.h"
#include "sweep/files.h"
#include "sweep/run/frame_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

// Valgrind cannot run a program built with the address sanitizer.

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ProbedRun {
    TempDir dir;
    // What the end waits for, in the run directory: by default the surface
    // report, from which the given seconds count.
    std::string ready_file = "stdout.txt";
    std::string ready_text = "Sprite is in";
    ProgramRun outcome;
    std::string stdout_txt() const { return read_file(dir.file("stdout.txt")); }
};

// The benchmark on the dummy driver in a fresh directory, with the probe
// preloaded (unless told not to) and the given probe variables, ended with
// SIGTERM after `seconds` once its surface report (or run.ready_file) is out.
void run_probed(ProbedRun &run, const std::vector<std::string> &arguments, const Environment &variables,
                double seconds = 0.5, bool preload = true, long file_size_limit = -1)
{
    write_file(run.dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
    ProgramLaunch launch;
    launch.program = SPRITEBENCH_EXE;
    launch.arguments = {"spritebench"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.directory = run.dir.path;
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    if (preload)
        launch.environment.push_back({"LD_PRELOAD", SPRITEBENCH_PROBE});
    launch.environment.insert(launch.environment.end(), variables.begin(), variables.end());
    launch.ready_file = run.dir.file(run.ready_file);
    launch.ready_text = run.ready_text;
    launch.terminate_after_seconds = seconds;
    launch.file_size_limit = file_size_limit;
    run.outcome = run_program(launch);
}

std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *listing = opendir(dir.c_str())) {
        while (dirent *entry = readdir(listing))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The report with its one measured figure taken out.
std::string without_frame_rate(const std::string &report)
{
    return std::regex_replace(report, std::regex("[0-9]+\\.[0-9]{2} frames per second"), "N frames per second");
}

double reported_frame_rate(const std::string &report)
{
    std::smatch match;
    if (!std::regex_search(report, match, std::regex("([0-9]+\\.[0-9]{2}) frames per second")))
        return -1;
    return std::stod(match[1]);
}

struct Image {
    int width = 0;
    int height = 0;
    std::string rgb;
};

// A binary PPM as the probe writes it; width 0 when it is not one.
Image read_ppm(const std::string &path)
{
    Image image;
    std::string bytes = read_file(path);
    int maximum = 0;
    int offset = 0;
    if (std::sscanf(bytes.c_str(), "P6\n%d %d\n%d\n%n", &image.width, &image.height, &maximum, &offset) != 3 ||
        maximum != 255 ||
        bytes.size() != static_cast<size_t>(offset) +
                            3u * static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return Image{};
    image.rgb = bytes.substr(static_cast<size_t>(offset));
    return image;
}

long coloured_pixels(const Image &image)
{
    long count = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        count += image.rgb[i] || image.rgb[i + 1] || image.rgb[i + 2];
    return count;
}

} // namespace

// ---- frame times ----

struct ConfigurationCase {
    const char *name;
    std::vector<std::string> arguments;
    int width;
    int height;
};

void PrintTo(const ConfigurationCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeOnBenchmark : public testing::TestWithParam<ConfigurationCase> {};

/*
 * The benchmark's frame count is its frame rate times its loop time, and
 * the loop time is whole milliseconds of SDL_GetTicks: so some whole number
 * of milliseconds near the probe's span of frame ends must turn the probe's
 * count, give or take two frames, into exactly the reported figure. The
 * loop time also holds the first frame and the end of the loop, which a
 * busy machine can stretch; the window of milliseconds allows for that, and
 * a wrong count cannot meet a figure of two decimals by chance within it.
 */
TEST_P(ProbeOnBenchmark, RecordsEveryFrameTheReportCounts)
{
    ProbedRun run;
    run_probed(run, GetParam().arguments, {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}});
    ASSERT_EQ(describe(run.outcome), "exit 0");
    sweep::FrameLog log = sweep::read_frame_log(run.dir.file("frames.sbf"));
    ASSERT_GT(log.frames, 10u);
    EXPECT_EQ(log.intervals_ns.size(), log.frames - 1);
    std::uint64_t total = 0;
    for (std::uint32_t interval : log.intervals_ns)
        total += interval;
    EXPECT_EQ(total, log.last_end_ns - log.first_end_ns);

    std::string reported = run.stdout_txt();
    double rate = reported_frame_rate(reported);
    ASSERT_GT(rate, 0) << reported;
    long span_ms = std::lround(static_cast<double>(log.last_end_ns - log.first_end_ns) / 1e6);
    bool consistent = false;
    for (long frames = static_cast<long>(log.frames) - 2; frames <= static_cast<long>(log.frames) + 2; ++frames)
        for (long ms = span_ms - 3; ms <= span_ms + 100 && !consistent; ++ms) {
            char text[64];
            std::snprintf(text, sizeof text, "%2.2f",
                          static_cast<double>(frames) * 1000.0 / static_cast<double>(ms));
            consistent = ms > 0 && std::stod(text) == rate;
        }
    EXPECT_TRUE(consistent) << log.frames << " frames over " << span_ms << " ms, reported " << reported;
}

TEST_P(ProbeOnBenchmark, CapturesTheScreenAtTheChosenFrames)
{
    ProbedRun run;
    run_probed(run, GetParam().arguments,
               {{"SPRITEBENCH_PROBE_CAPTURE", "100,1,2,1"}, {"SPRITEBENCH_PROBE_CAPTURE_DIR", "shots"}}, 0.5);
    ASSERT_EQ(describe(run.outcome), "exit 0");
    EXPECT_EQ(files_in(run.dir.file("shots")), (std::vector<std::string>{}))
        << "there is no such directory: nothing is written, nothing fails";

    // Ended once the last capture is whole (it appears under its name only
    // then), however long a loaded machine takes to reach frame 100.
    ProbedRun captured;
    captured.ready_file = "shots/frame-100.ppm";
    captured.ready_text = "P6";
    ASSERT_EQ(system(("mkdir " + captured.dir.file("shots")).c_str()), 0);
    run_probed(captured, GetParam().arguments,
               {{"SPRITEBENCH_PROBE_CAPTURE", "100,1,2,1"}, {"SPRITEBENCH_PROBE_CAPTURE_DIR", "shots"}}, 0.0);
    ASSERT_EQ(describe(captured.outcome), "exit 0");
    EXPECT_EQ(files_in(captured.dir.file("shots")),
              (std::vector<std::string>{"frame-1.ppm", "frame-100.ppm", "frame-2.ppm"}));
    Image first = read_ppm(captured.dir.file("shots/frame-1.ppm"));
    Image second = read_ppm(captured.dir.file("shots/frame-2.ppm"));
    EXPECT_EQ(first.width, GetParam().width);
    EXPECT_EQ(first.height, GetParam().height);
    EXPECT_GT(coloured_pixels(first), 0) << "the sprites are in the picture";
    EXPECT_NE(first.rgb, second.rgb) << "the sprites moved between frames";
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ProbeOnBenchmark,
    testing::Values(
        ConfigurationCase{"default", {}, 640, 480},
        ConfigurationCase{"depth_16_small", {"-bpp", "16", "-width", "320", "-height", "200", "100"}, 320, 200},
        ConfigurationCase{"depth_32_flip", {"-bpp", "32", "-flip", "10"}, 640, 480}),
    [](const testing::TestParamInfo<ConfigurationCase> &test) { return std::string(test.param.name); });

// ---- the seed ----

TEST(ProbeSeed, SameSeedSamePlacesOtherSeedOthers)
{
    auto first_frame = [](const char *seed) {
        ProbedRun run;
        run_probed(run, {"50"}, {{"SPRITEBENCH_PROBE_SEED", seed}, {"SPRITEBENCH_PROBE_CAPTURE", "1"}}, 0.2);
        EXPECT_EQ(describe(run.outcome), "exit 0");
        return read_ppm(run.dir.file("frame-1.ppm")).rgb;
    };
    std::string once = first_frame("12345");
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(first_frame("12345"), once);
    EXPECT_NE(first_frame("12346"), once);
}

// ---- leaving the benchmark alone ----

// With every variable set, failing or not, the report is what it is
// without the probe, nothing appears on the program's own streams, and the
// exit status is 0; with none set, the probe writes no file at all.
struct LeftAloneCase {
    const char *name;
    Environment variables;
    std::vector<std::string> files; // in the run directory afterwards
    // Bytes a file may take (< 0: unlimited): 256 hold the report, not the
    // 48-byte header and the 70 frames that even a slow run draws.
    long file_size_limit = -1;
};

void PrintTo(const LeftAloneCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeLeavesReport : public testing::TestWithParam<LeftAloneCase> {};

TEST_P(ProbeLeavesReport, AsItIsWithoutTheProbe)
{
    ProbedRun plain;
    run_probed(plain, {"100"}, {}, 0.3, false);
    ASSERT_EQ(describe(plain.outcome), "exit 0");

    ProbedRun probed;
    run_probed(probed, {"100"}, GetParam().variables, 0.3, true, GetParam().file_size_limit);
    ASSERT_EQ(describe(probed.outcome), "exit 0");
    EXPECT_EQ(probed.outcome.out, "");
    EXPECT_EQ(probed.outcome.err, "");
    EXPECT_EQ(without_frame_rate(probed.stdout_txt()), without_frame_rate(plain.stdout_txt()));
    EXPECT_NE(reported_frame_rate(probed.stdout_txt()), -1);
    EXPECT_EQ(files_in(probed.dir.path), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, ProbeLeavesReport,
    testing::Values(LeftAloneCase{"none_set", {}, {"icon.bmp", "stdout.txt"}},
                    LeftAloneCase{"all_set",
                                  {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"},
                                   {"SPRITEBENCH_PROBE_SEED", "7"},
                                   {"SPRITEBENCH_PROBE_CAPTURE", "3"}},
                                  {"frame-3.ppm", "frames.sbf", "icon.bmp", "stdout.txt"}},
                    LeftAloneCase{"log_in_missing_directory",
                                  {{"SPRITEBENCH_PROBE_FRAME_TIMES", "no/such/dir/frames.sbf"}},
                                  {"icon.bmp", "stdout.txt"}},
                    LeftAloneCase{"log_on_full_disk",
                                  {{"SPRITEBENCH_PROBE_FRAME_TIMES", "/dev/full"}},
                                  {"icon.bmp", "stdout.txt"}},
                    LeftAloneCase{"log_beyond_the_file_size_limit",
                                  {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}},
                                  {"icon.bmp", "stdout.txt"},
                                  256},
                    LeftAloneCase{"capture_on_full_disk",
                                  {{"SPRITEBENCH_PROBE_CAPTURE", "1"},
                                   {"SPRITEBENCH_PROBE_CAPTURE_DIR", "/dev/full"}},
                                  {"icon.bmp", "stdout.txt"}},
                    LeftAloneCase{"values_that_mean_nothing",
                                  {{"SPRITEBENCH_PROBE_FRAME_TIMES", ""},
                                   {"SPRITEBENCH_PROBE_SEED", "-3"},
                                   {"SPRITEBENCH_PROBE_CAPTURE", "0,x,"}},
                                  {"icon.bmp", "stdout.txt"}}),
    [](const testing::TestParamInfo<LeftAloneCase> &test) { return std::string(test.param.name); });

// A process that presents no frame writes no frame-time file: a wrapper
// the variables also reach must not replace the benchmark's file.
TEST(ProbeWithoutFrames, WritesNoFile)
{
    ProbedRun run;
    run_probed(run, {"-nonsense"}, {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}}, -1);
    ASSERT_EQ(describe(run.outcome), "exit 1");
    EXPECT_FALSE(file_exists(run.dir.file("frames.sbf")));
}

// ---- both presentation calls ----

// Three frames through SDL_Flip and four through SDL_UpdateRects: seven
// frames, whether or not the runtime's SDL_Flip calls SDL_UpdateRects
// inside, and frame i captured in grey level i.
TEST(ProbeOnPresentCalls, CountsFlipsAndUpdatesOnceEach)
{
    TempDir dir;
    ProgramLaunch launch;
    launch.program = PROBE_PRESENT_CLIENT;
    launch.arguments = {"probe_present_client", "3", "4"};
    launch.directory = dir.path;
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"},
                          {"LD_PRELOAD", SPRITEBENCH_PROBE},
                          {"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"},
                          {"SPRITEBENCH_PROBE_CAPTURE", "2,5,7"}};
    ProgramRun outcome = run_program(launch);
    ASSERT_EQ(describe(outcome), "exit 0");
    sweep::FrameLog log = sweep::read_frame_log(dir.file("frames.sbf"));
    EXPECT_EQ(log.frames, 7u);
    EXPECT_EQ(log.intervals_ns.size(), 6u);
    for (int frame : {2, 5, 7}) {
        Image image = read_ppm(dir.file("frame-" + std::to_string(frame) + ".ppm"));
        ASSERT_EQ(image.width, 16) << frame;
        EXPECT_EQ(image.rgb, std::string(16 * 8 * 3, static_cast<char>(frame))) << frame;
    }
}

// ---- the files it writes ----

/*
 * What a shared run directory may hold where the probe writes: a FIFO, a
 * link to a file that must stay as it is, the benchmark's own stdout.txt
 * or stderr.txt. The run ends as it should, the report is whole, the
 * planted thing and what a link leads to are untouched, and the probe
 * writes where it may or not at all.
 */
struct PlantedCase {
    const char *name;
    Environment variables;
    void (*plant)(const TempDir &dir);
    std::vector<std::string> files; // in the run directory afterwards
};

void PrintTo(const PlantedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeBesidePlantedFiles : public testing::TestWithParam<PlantedCase> {};

const std::string precious = "not the probe's to write";

mode_t kind_of(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

void plant_fifo(const std::string &path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

void plant_link_to_precious(const TempDir &dir, const std::string &name)
{
    write_file(dir.file("precious"), precious);
    ASSERT_EQ(symlink("precious", dir.file(name).c_str()), 0) << name;
}

TEST_P(ProbeBesidePlantedFiles, LeavesThemAloneAndTheRunWhole)
{
    const PlantedCase &c = GetParam();
    ProbedRun run;
    c.plant(run.dir);
    std::map<std::string, mode_t> planted;
    for (const std::string &name : files_in(run.dir.path))
        planted[name] = kind_of(run.dir.file(name));
    run_probed(run, {"100"}, c.variables, 0.3);
    ASSERT_EQ(describe(run.outcome), "exit 0");
    EXPECT_NE(reported_frame_rate(run.stdout_txt()), -1) << run.stdout_txt();
    EXPECT_EQ(files_in(run.dir.path), c.files);
    if (file_exists(run.dir.file("precious"))) {
        EXPECT_EQ(read_file(run.dir.file("precious")), precious);
    }
    // Only the capture's own name may change hands, in the final rename.
    for (const auto &[name, kind] : planted) {
        if (name != "frame-1.ppm") {
            EXPECT_EQ(kind_of(run.dir.file(name)), kind) << name << " was replaced";
        }
    }
    if (file_exists(run.dir.file("frame-1.ppm"))) {
        EXPECT_EQ(read_ppm(run.dir.file("frame-1.ppm")).width, 640);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeBesidePlantedFiles,
    testing::Values(PlantedCase{"fifo_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}},
                                [](const TempDir &dir) { plant_fifo(dir.file("frames.sbf")); },
                                {"frames.sbf", "icon.bmp", "stdout.txt"}},
                    PlantedCase{"link_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}},
                                [](const TempDir &dir) { plant_link_to_precious(dir, "frames.sbf"); },
                                {"frames.sbf", "icon.bmp", "precious", "stdout.txt"}},
                    PlantedCase{"fifo_at_capture_temporary",
                                {{"SPRITEBENCH_PROBE_CAPTURE", "1"}},
                                [](const TempDir &dir) { plant_fifo(dir.file("frame-1.ppm.part")); },
                                {"frame-1.ppm", "frame-1.ppm.part", "icon.bmp", "stdout.txt"}},
                    PlantedCase{"link_at_capture_temporary",
                                {{"SPRITEBENCH_PROBE_CAPTURE", "1"}},
                                [](const TempDir &dir) { plant_link_to_precious(dir, "frame-1.ppm.part"); },
                                {"frame-1.ppm", "frame-1.ppm.part", "icon.bmp", "precious", "stdout.txt"}},
                    PlantedCase{"link_at_capture",
                                {{"SPRITEBENCH_PROBE_CAPTURE", "1"}},
                                [](const TempDir &dir) { plant_link_to_precious(dir, "frame-1.ppm"); },
                                {"frame-1.ppm", "icon.bmp", "precious", "stdout.txt"}},
                    PlantedCase{"report_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "stdout.txt"}},
                                [](const TempDir &) {},
                                {"icon.bmp", "stdout.txt"}},
                    PlantedCase{"errors_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "stderr.txt"}},
                                [](const TempDir &) {},
                                {"icon.bmp", "stdout.txt"}},
                    PlantedCase{"errors_by_another_path_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "sub/../stderr.txt"}},
                                [](const TempDir &dir) { mkdir(dir.file("sub").c_str(), 0700); },
                                {"icon.bmp", "stdout.txt", "sub"}},
                    PlantedCase{"another_name_of_the_report_as_frame_times",
                                {{"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}},
                                [](const TempDir &dir) {
                                    write_file(dir.file("stdout.txt"), "");
                                    ASSERT_EQ(link(dir.file("stdout.txt").c_str(), dir.file("frames.sbf").c_str()),
                                              0);
                                },
                                {"frames.sbf", "icon.bmp", "stdout.txt"}}),
    [](const testing::TestParamInfo<PlantedCase> &test) { return std::string(test.param.name); });

// ---- fixed work ----

struct FixedWorkCase {
    const char *name;
    const char *frames;
    const char *warmups; // nullptr: not set
    std::uint64_t presented;
};

void PrintTo(const FixedWorkCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeFixedWork : public testing::TestWithParam<FixedWorkCase> {};

// The run ends by itself after W + N frames, never signalled, and writes its
// report as after a click.
TEST_P(ProbeFixedWork, EndsAfterItsFramesWithItsReport)
{
    ProbedRun run;
    Environment variables = {{"SPRITEBENCH_PROBE_FRAMES", GetParam().frames},
                             {"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}};
    if (GetParam().warmups)
        variables.push_back({"SPRITEBENCH_PROBE_WARMUP_FRAMES", GetParam().warmups});
    // The default screen and sprites: seven frames take some milliseconds,
    // so the report has its frame rate.
    run_probed(run, {}, variables, -1);
    ASSERT_EQ(describe(run.outcome), "exit 0");
    EXPECT_EQ(sweep::read_frame_log(run.dir.file("frames.sbf")).frames, GetParam().presented);
    EXPECT_NE(run.stdout_txt().find("Sprite is in"), std::string::npos) << run.stdout_txt();
    // Two frames may end within the millisecond they began: no frame rate then.
    if (GetParam().presented > 2) {
        EXPECT_NE(run.stdout_txt().find("frames per second"), std::string::npos) << run.stdout_txt();
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ProbeFixedWork,
                         testing::Values(FixedWorkCase{"seven", "7", nullptr, 7},
                                         FixedWorkCase{"five_after_three", "5", "3", 8},
                                         FixedWorkCase{"bad_warmups_count_none", "4", "x", 4},
                                         FixedWorkCase{"one_is_two", "1", nullptr, 2}),
                         [](const testing::TestParamInfo<FixedWorkCase> &param) { return param.param.name; });

// ---- virtual clock ----

// With a virtual clock the benchmark's own frame rate is the clock's: its
// ticks advance by one interval a frame, however long the frame took.
TEST(ProbeVirtualClock, TheBenchmarksFrameRateIsTheClocks)
{
    for (int fps : {60, 1000}) {
        ProbedRun run;
        run_probed(run, {"-width", "64", "-height", "48", "10"},
                   {{"SPRITEBENCH_PROBE_FRAMES", "100"}, {"SPRITEBENCH_PROBE_VIRTUAL_FPS", std::to_string(fps)}},
                   -1);
        ASSERT_EQ(describe(run.outcome), "exit 0") << fps;
        std::string report = run.stdout_txt();
        std::size_t at = report.find(" frames per second");
        ASSERT_NE(at, std::string::npos) << report;
        std::size_t start = report.rfind('\n', at);
        double measured = std::stod(report.substr(start == std::string::npos ? 0 : start + 1));
        EXPECT_NEAR(measured, fps, fps * 0.02) << report;
    }
}

// A count that is not one leaves the run to end as before, by SIGTERM.
TEST(ProbeFixedWork, NoCountNoBound)
{
    for (const char *frames : {"0", "5x", "-3", "99999999999999999999"}) {
        ProbedRun run;
        run_probed(run, {"-width", "64", "-height", "48", "10"},
                   {{"SPRITEBENCH_PROBE_FRAMES", frames}, {"SPRITEBENCH_PROBE_FRAME_TIMES", "frames.sbf"}}, 0.3);
        ASSERT_EQ(describe(run.outcome), "exit 0") << frames;
        EXPECT_GT(sweep::read_frame_log(run.dir.file("frames.sbf")).frames, 10u) << frames;
    }
}

// Under callgrind the probe dumps exactly the frames after the warm-up:
// one dump, named, holding the frame step and none of the start-up, after
// the one of what came before, named for the warm-up (the sweep throws it
// away: it starts the count as callgrind's zero request could not). On the
// virtual clock of counted runs: on the real one, sdl12-compat shows a
// frame or not as the time since the last one decides.
TEST(ProbeFixedWork, CallgrindCountsOnlyTheFramesAfterTheWarmUp)
{
    if (!sweep::on_path("valgrind") || sanitized_build)
        GTEST_SKIP() << "valgrind is not installed, or the benchmark is built with the sanitizers, which valgrind "
                        "cannot run";
    std::uint64_t instructions[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        ProbedRun run;
        write_file(run.dir.file("icon.bmp"), read_file(SPRITEBENCH_ICON));
        ProgramLaunch launch;
        launch.program = "valgrind";
        launch.arguments = {"valgrind",
                            "--tool=callgrind",
                            "--callgrind-out-file=" + run.dir.file("cg.%p"),
                            SPRITEBENCH_EXE,
                            "-width",
                            "64",
                            "-height",
                            "48",
                            "10"};
        launch.directory = run.dir.path;
        launch.environment = {{"SDL_VIDEODRIVER", "dummy"},
                              {"LD_PRELOAD", SPRITEBENCH_PROBE},
                              {"SPRITEBENCH_PROBE_SEED", "7"},
                              {"SPRITEBENCH_PROBE_FRAMES", i == 0 ? "2" : "4"},
                              {"SPRITEBENCH_PROBE_WARMUP_FRAMES", "1"},
                              {"SPRITEBENCH_PROBE_VIRTUAL_FPS", "60"}};
        launch.kill_after_seconds = 120;
        ASSERT_EQ(describe(run_program(launch)), "exit 0");
        std::vector<std::string> dumps;
        for (const std::string &name : files_in(run.dir.path))
            if (name.rfind("cg.", 0) == 0 && name.find('.', 3) != std::string::npos)
                dumps.push_back(name);
        std::sort(dumps.begin(), dumps.end());
        ASSERT_EQ(dumps.size(), 2u) << "the warm-up's and the frames' besides the one at exit";
        EXPECT_EQ(sweep::read_callgrind_file(run.dir.file(dumps[0])).trigger,
                  "Client Request: spritebench-warm-up");
        sweep::CallgrindFile dump = sweep::read_callgrind_file(run.dir.file(dumps[1]));
        EXPECT_EQ(dump.trigger, "Client Request: spritebench-counted-frames");
        bool frame_step = false, start_up = false;
        for (const sweep::FunctionCosts &function : dump.functions) {
            frame_step = frame_step || function.function.find("advance_frame") != std::string::npos;
            start_up = start_up || function.function == "SDL_SetVideoMode" || function.function == "SDL_Init";
        }
        EXPECT_TRUE(frame_step);
        EXPECT_FALSE(start_up);
        instructions[i] = sweep::event_value(dump.events, dump.totals, "Ir");
    }
    double ratio = static_cast<double>(instructions[1]) / static_cast<double>(instructions[0]);
    EXPECT_NEAR(ratio, 2.0, 0.2) << "four frames cost about twice two";
}
