// The progress line: what it says after a run, and how it fits a terminal.
#include "sweep/run/progress.h"

#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/sweep_support.h"

using namespace sweep;

namespace {

struct ProgressCase {
    const char *name;
    RunOutcome outcome;
    bool warmup;
    std::size_t width; // 0 for no terminal
    const char *line;
    const char *measured = ""; // what a counted run counted
};

void PrintTo(const ProgressCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

// The third of twelve runs, of cell 2 of 4 with one warm-up and three runs.
TEST_P(ProgressLine, CounterRateAndTimeLeftFirst)
{
    const ProgressCase &c = GetParam();
    Progress progress = start_progress(false, 12, 4, 1, 3);
    progress.done = 3;
    ScheduledRun run{1, c.warmup, c.warmup ? 0 : 1};
    Cell cell{"system", "dummy", 640, 480, 8, 0, 100};
    RunResult result;
    result.outcome = c.outcome;
    result.report.frame_rate = 1234.56;
    result.reason = "exit status 2";
    EXPECT_EQ(progress_text(progress, run, cell, result, 75.0, c.width, c.measured), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLine,
    ::testing::Values(
        ProgressCase{"measured", RunOutcome::ok, false, 0,
                     "[3/12] 1234.6 fps, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 100"},
        ProgressCase{"warmup", RunOutcome::ok, true, 0,
                     "[3/12] 1234.6 fps, 1m15s left | cell 2/4, warm-up 1/1: system dummy 640x480 8bpp none 100"},
        ProgressCase{"failed_with_its_reason_last", RunOutcome::failed, false, 0,
                     "[3/12] failed, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 100: "
                     "exit status 2"},
        ProgressCase{"interrupted", RunOutcome::interrupted, false, 0,
                     "[3/12] interrupted, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 100"},
        // A counted run leads with its count, never its virtual clock's rate.
        ProgressCase{"counted", RunOutcome::ok, false, 0,
                     "[3/12] 2561700 estimated cycles a frame, 1m15s left | cell 2/4, run 2/3: system dummy "
                     "640x480 8bpp none 100",
                     "2561700 estimated cycles a frame"},
        ProgressCase{"counted_run_that_failed", RunOutcome::failed, false, 0,
                     "[3/12] failed, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 100: "
                     "exit status 2",
                     "2561700 estimated cycles a frame"},
        // The line is 85 characters; the terminal's last column stays free.
        ProgressCase{"just_fits", RunOutcome::ok, false, 86,
                     "[3/12] 1234.6 fps, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 100"},
        ProgressCase{"one_column_short", RunOutcome::ok, false, 85,
                     "[3/12] 1234.6 fps, 1m15s left | cell 2/4, run 2/3: system dummy 640x480 8bpp none 1\u2026"},
        ProgressCase{"narrow_terminal_cuts_the_cell", RunOutcome::ok, false, 40,
                     "[3/12] 1234.6 fps, 1m15s left | cell 2\u2026"},
        ProgressCase{"narrower_than_the_head", RunOutcome::ok, false, 12, "[3/12] 1234"}),
    [](const ::testing::TestParamInfo<ProgressCase> &test) { return std::string(test.param.name); });

struct StreamCase {
    const char *name;
    bool terminal;
    RunOutcome outcome;
    const char *written; // to the stream, with the line as LINE
    const char *finish;  // then by finish_progress
};

void PrintTo(const StreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProgressStream : public ::testing::TestWithParam<StreamCase> {};

// The last run of a sweep, so that no time is left whatever the clock says.
TEST_P(ProgressStream, TheLineGoesToTheStreamGiven)
{
    const StreamCase &c = GetParam();
    Progress progress = start_progress(c.terminal, 1, 1, 0, 1);
    ScheduledRun run{0, false, 0};
    Cell cell{"system", "dummy", 640, 480, 8, 0, 100};
    RunResult result;
    result.outcome = c.outcome;
    result.report.frame_rate = 1234.56;
    std::ostringstream err;
    report_progress(err, &progress, run, cell, result);
    std::string line = progress_text(progress, run, cell, result, 0.0);
    std::string written = c.written;
    written.replace(written.find("LINE"), 4, line);
    EXPECT_EQ(err.str(), written);
    err.str("");
    finish_progress(err, progress);
    EXPECT_EQ(err.str(), c.finish);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressStream,
    ::testing::Values(StreamCase{"plain_lines", false, RunOutcome::ok, "LINE\n", ""},
                      // redrawn in place, ended by finish_progress
                      StreamCase{"terminal", true, RunOutcome::ok, "\r\033[KLINE", "\n"},
                      // a failure's line stays, whole
                      StreamCase{"terminal_failure", true, RunOutcome::failed, "\r\033[KLINE\n", ""}),
    [](const ::testing::TestParamInfo<StreamCase> &test) { return std::string(test.param.name); });

TEST(DurationText, HoursMinutesOrSeconds)
{
    EXPECT_EQ(duration_text(3725.0), "1h02m");
    EXPECT_EQ(duration_text(245.0), "4m05s");
    EXPECT_EQ(duration_text(12.4), "12s");
    EXPECT_EQ(duration_text(-3.0), "0s");
}

/*
 * On a terminal 50 columns wide (script(1) gives the sweep one) every
 * redrawing of the line keeps its last column free, and the cell's name,
 * not the counter, rate or time left, gives way.
 */
TEST(ProgressOnATerminal, EachRedrawingFitsTheWidth)
{
    if (access("/usr/bin/script", X_OK) != 0)
        GTEST_SKIP() << "script(1) is not installed";
    TempDir dir;
    std::string sweep = std::string(SWEEP_EXECUTABLE) + " --benchmark " + fake_with_image(dir) + " -o " +
                        dir.file("out") + " -d 8 -n 10,20 -r system -t " + shortest_run +
                        " --runs 1 --warmups 0 >/dev/null";
    ProgramRun run = run_process({"/usr/bin/script", "-qec", "stty cols 50; " + sweep, "/dev/null"}, {}, dir.path);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;

    const std::string redraw = "\r\033[K";
    std::vector<std::string> lines;
    for (size_t at = run.out.find(redraw); at != std::string::npos;) {
        size_t next = run.out.find(redraw, at + redraw.size());
        std::string line = run.out.substr(at + redraw.size(),
                                          next == std::string::npos ? next : next - at - redraw.size());
        // Whatever comes after the line (its end, a warning) is not of it.
        line = line.substr(0, line.find_first_of("\r\n"));
        lines.push_back(line);
        at = next;
    }
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const std::string &line : lines) {
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;
        EXPECT_NE(line.find(" fps, "), std::string::npos) << line;
        // The time left depends on how fast the runs went.
        EXPECT_NE(line.find(" left | cell "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 3), "\u2026") << line;
        EXPECT_EQ(line.size(), 49u + 2u) << line; // 49 columns, the last a three-byte character
    }
}

} // namespace
