// A benchmark that reports nonsense or writes bytes that are not UTF-8,
// installed under a path that is not UTF-8: the sweep fails that run with a
// reason and still writes every output whole.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/summary/reader.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole sweep program on fake benchmarks and checks its exit status and the JSON, CSV,
// Markdown and HTML it writes under out/. Each test sets up its benchmark in a fresh TempDir and
// starts the sweep through with_benchmark, whose options ask for one run and no warmup, so the
// failure is found in cell 0 and row 0. One table of cases covers bad frame rates and another
// covers oversized output; a single test between them covers bytes that are not UTF-8.
const std::vector<std::string> one_short_run = {"-d", "8",          "-n",     "10", "-r",        "system",
                                                "-t", shortest_run, "--runs", "1",  "--warmups", "0"};

std::vector<std::string> with_benchmark(const std::string &benchmark)
{
    std::vector<std::string> arguments = {"--benchmark", benchmark};
    arguments.insert(arguments.end(), one_short_run.begin(), one_short_run.end());
    return arguments;
}

// The report reaches the fake benchmark through FAKE_REPORT. The reason is compared in full, so
// rewording the sweep's message means changing the table too.
struct BadRateCase {
    const char *name;
    const char *report;
    const char *reason;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const BadRateCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadFrameRate : public ::testing::TestWithParam<BadRateCase> {};

TEST_P(BadFrameRate, FailsTheRunWithTheReason)
{
    const BadRateCase &c = GetParam();
    TempDir dir;
    Sweep sweep = run_sweep(dir, with_benchmark(fake_with_image(dir)), {{"FAKE_REPORT", c.report}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &cell = sweep.summary.at("cells").at(0);
    EXPECT_EQ(cell.at("status"), "failed");
    EXPECT_EQ(cell.at("runs"), nlohmann::json::array());
    EXPECT_EQ(cell.at("failure").at("reason"), c.reason);
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_EQ(sweep.rows[0].at("status"), "failed");
    // The rate stays empty instead of holding 0 or the rejected text, so nobody reading the CSV
    // can take it for a measurement.
    EXPECT_EQ(sweep.rows[0].at("fps"), "");
    // The sweep's own summary stays readable by compare.
    EXPECT_NO_THROW(sweep::read_summary(dir.file("out/summary.json")));
}

// 1e400 is well formed but above the largest double, about 1.8e308. In two_lines each rate is
// valid by itself and the run fails for their number. The names become part of the test names, so
// they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFrameRate,
    ::testing::Values(
        BadRateCase{"nan", "nan frames per second\n", "frame rate \"nan\" is not a finite number of 0 or more"},
        BadRateCase{"inf", "inf frames per second\n", "frame rate \"inf\" is not a finite number of 0 or more"},
        BadRateCase{"negative", "-5.00 frames per second\n",
                    "frame rate \"-5.00\" is not a finite number of 0 or more"},
        BadRateCase{"beyond_a_double", "1e400 frames per second\n",
                    "frame rate \"1e400\" is not a finite number of 0 or more"},
        BadRateCase{"two_lines", "10.00 frames per second\n20.00 frames per second\n",
                    "2 frame-rate lines in the report, where there is one"}),
    [](const ::testing::TestParamInfo<BadRateCase> &test) { return std::string(test.param.name); });

/*
 * Bytes that are not UTF-8 are replaced by U+FFFD in the JSON summary and
 * the report page and written as \xHH in the CSV and the Markdown; nothing aborts and no file is
 * left empty.
 */
TEST(NotUtf8, PathAndErrorTextAreCarriedIntoEveryOutput)
{
    TempDir dir;
    // In UTF-8, 0xe9 opens a three-byte sequence; with a slash after it instead of a continuation
    // byte, the path is invalid.
    fs::create_directory(dir.file("caf\xe9"));
    write_file(dir.file("caf\xe9/icon.bmp"), "BM");
    std::string fake = write_fake_benchmark(dir.file("caf\xe9/spritebench"));
    // The nan rate makes the run fail, which gives the summary a failure record to carry the error
    // text.
    Sweep sweep = run_sweep(dir, with_benchmark(fake),
                            {{"FAKE_REPORT", "nan frames per second\n"}, {"FAKE_STDERR", "bad \xff byte"}});
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    EXPECT_EQ(sweep.summary.at("context").at("benchmark"), dir.file("caf\xef\xbf\xbd/spritebench"));
    EXPECT_EQ(sweep.summary.at("cells").at(0).at("failure").at("stderr"), "bad \xef\xbf\xbd byte");
    ASSERT_EQ(sweep.rows.size(), 1u);
    // The row holds the four characters \xff, so the byte's value can still be read, which U+FFFD
    // in the JSON does not allow.
    EXPECT_EQ(sweep.rows[0].at("stderr"), "bad \\xff byte");
    std::string markdown = read_file(dir.file("out/summary.md"));
    EXPECT_NE(markdown.find("`bad \\xff byte`"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("caf\\xe9/spritebench"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find('\xff'), std::string::npos);
    std::string page = read_file(dir.file("out/report.html"));
    EXPECT_NE(page.find("bad \xef\xbf\xbd byte"), std::string::npos);
    EXPECT_EQ(page.find('\xff'), std::string::npos);
    // Unlike 0xff, 0xe9 also occurs in valid UTF-8, as the first byte of U+9000 to U+9FFF, so this
    // check needs a page without such characters.
    EXPECT_EQ(page.find('\xe9'), std::string::npos);
}

} // namespace

namespace {

struct HugeTextCase {
    const char *name;
    const char *script; // the benchmark: writes megabytes on one line
    const char *start;  // how the kept text begins
};

void PrintTo(const HugeTextCase &c, std::ostream *out)
{
    *out << c.name;
}

class HugeErrorText : public ::testing::TestWithParam<HugeTextCase> {};

const std::string cut_mark = "\xe2\x80\xa6 (cut at 1024 bytes)";

} // namespace

/*
 * A benchmark that writes megabytes on one line gets about a kilobyte of it
 * into each output, marked as cut, and the sweep's summary stays one that
 * compare reads.
 */
TEST_P(HugeErrorText, KeepsAMarkedPrefixInEveryOutput)
{
    const HugeTextCase &c = GetParam();
    TempDir dir;
    write_file(dir.file("icon.bmp"), "BM");
    std::string benchmark = write_script(dir.file("spritebench"), c.script);
    Sweep sweep = run_sweep(dir, with_benchmark(benchmark));
    EXPECT_EQ(sweep.process.exit_status, 1) << sweep.process.err;

    const nlohmann::json &failure = sweep.summary.at("cells").at(0).at("failure");
    // The long text ends up in stderr or, for the huge frame rate, in the reason; joining the two
    // lets the same checks serve every case.
    std::string kept = failure.at("stderr").get<std::string>() + failure.at("reason").get<std::string>();
    EXPECT_NE(kept.find(c.start), std::string::npos) << kept.substr(0, 200);
    EXPECT_NE(kept.find(cut_mark), std::string::npos);
    // Leaves room for both texts being cut: 2 x 1024 bytes and two marks of 23 bytes make 2094.
    EXPECT_LT(kept.size(), 2200u);
    EXPECT_EQ(kept.find("\xef\xbf\xbd"), std::string::npos) << "a UTF-8 sequence was split";
    ASSERT_EQ(sweep.rows.size(), 1u);
    EXPECT_NE((sweep.rows[0].at("stderr") + sweep.rows[0].at("reason")).find(cut_mark), std::string::npos);
    for (const char *output : {"runs.csv", "summary.json", "summary.md", "report.html"}) {
        std::string text = read_file(dir.file(std::string("out/") + output));
        // Leaves the ellipsis out of the search, so the match does not depend on how an output
        // writes it.
        EXPECT_NE(text.find("(cut at 1024 bytes)"), std::string::npos) << output;
        EXPECT_LT(text.size(), 64u << 10) << output;
    }
    EXPECT_NO_THROW(sweep::read_summary(dir.file("out/summary.json")));
}

// In the UTF-8 case the leading a puts each two-byte character at an odd offset, the last of them
// at 1023 and 1024, so a plain cut after 1024 bytes would split it. The frame_rate script waits
// for SIGTERM and then appends three million nines and the rate's wording as one line; its sleeps
// are short because the shell runs a trap only once the current command has ended.
INSTANTIATE_TEST_SUITE_P(
    Table, HugeErrorText,
    ::testing::Values(
        HugeTextCase{"error_output", "head -c 3000000 /dev/zero | tr '\\0' x > stderr.txt; exit 1\n", "xxxxxxxx"},
        HugeTextCase{"error_output_in_utf8",
                     "{ printf a; yes '\xc3\xa9' | head -n 1000000 | tr -d '\\n'; } > stderr.txt; exit 1\n",
                     "a\xc3\xa9\xc3\xa9\xc3\xa9"},
        HugeTextCase{"frame_rate",
                     "printf 'Screen is at 8 bits per pixel\\n' > stdout.txt\n"
                     "trap '{ head -c 3000000 /dev/zero | tr \"\\\\0\" 9; "
                     "echo \" frames per second\"; } >> stdout.txt; exit 0' TERM\n"
                     "while :; do sleep 0.02; done\n",
                     "frame rate \"99999999"}),
    [](const ::testing::TestParamInfo<HugeTextCase> &test) { return std::string(test.param.name); });
