// A validation's verdicts from its comparisons: each runtime's first frame
// that differs or lacks a capture, in frame order; and the page that shows
// them, its images drawn in and every text from a run escaped.
#include "sweep/validate/validation.h"

#include <gtest/gtest.h>

#include "sweep/validate/validation_page.h"

using namespace sweep;

namespace {

// Every row shares one configuration and 1000 compared pixels, so a count of 7 stands for 0.7 %.
// Rows that are the same or missing keep the default of 0 differing pixels.
CaptureComparison row(const std::string &runtime, std::uint64_t frame, CaptureVerdict verdict, long differing = 0)
{
    CaptureComparison comparison;
    comparison.configuration = "640x480 8bpp";
    comparison.directory = "640x480-8bpp";
    comparison.frame = frame;
    comparison.reference = "system";
    comparison.runtime = runtime;
    comparison.verdict = verdict;
    comparison.difference.differing_pixels = differing;
    comparison.difference.pixels = 1000;
    comparison.note = verdict == CaptureVerdict::differs ? "diff-" + std::to_string(frame) : "";
    return comparison;
}

// The comparisons keep the order they are listed in, which need not be frame order. A case without
// any difference expects 0 for both first_frame and differing.
struct VerdictCase {
    const char *name;
    std::vector<CaptureComparison> comparisons; // of one runtime, "compat"
    RuntimeResult result;
    std::uint64_t first_frame;
    long differing; // at the first frame
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in VerdictCase's
// namespace; a failing case then prints its name.
void PrintTo(const VerdictCase &c, std::ostream *out)
{
    *out << c.name;
}

class RuntimeVerdicts : public ::testing::TestWithParam<VerdictCase> {};

} // namespace

TEST_P(RuntimeVerdicts, TakeTheFirstFrameInFrameOrder)
{
    const VerdictCase &c = GetParam();
    std::vector<RuntimeVerdict> verdicts = runtime_verdicts(c.comparisons);
    // ASSERT ends the test here on a wrong count, because the lines below index verdicts[0].
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].runtime, "compat");
    EXPECT_EQ(verdicts[0].reference, "system");
    EXPECT_EQ(verdicts[0].result, c.result);
    EXPECT_EQ(verdicts[0].first_frame, c.first_frame);
    EXPECT_EQ(verdicts[0].first.difference.differing_pixels, c.differing);
    // Missing captures count as compared frames too: missing_before_a_difference has two rows and
    // expects 2.
    EXPECT_EQ(verdicts[0].frames_compared, c.comparisons.size());
}

// In later_frame_given_first the rows come as frames 100, 2, 1: frame 1 is the same, so frame 2
// with its 7 pixels wins over frame 100 with 30. The last two cases show that neither kind of
// failure outranks the other: missing at 1 beats differing at 2, yet differing at 2 beats missing
// at 5.
INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeVerdicts,
    ::testing::Values(
        VerdictCase{"all_same",
                    {row("compat", 1, CaptureVerdict::same), row("compat", 100, CaptureVerdict::same)},
                    RuntimeResult::identical,
                    0,
                    0},
        VerdictCase{"later_frame_given_first",
                    {row("compat", 100, CaptureVerdict::differs, 30), row("compat", 2, CaptureVerdict::differs, 7),
                     row("compat", 1, CaptureVerdict::same)},
                    RuntimeResult::differs,
                    2,
                    7},
        VerdictCase{"missing_before_a_difference",
                    {row("compat", 1, CaptureVerdict::missing), row("compat", 2, CaptureVerdict::differs, 7)},
                    RuntimeResult::missing,
                    1,
                    0},
        VerdictCase{"difference_before_a_missing_frame",
                    {row("compat", 5, CaptureVerdict::missing), row("compat", 2, CaptureVerdict::differs, 7)},
                    RuntimeResult::differs,
                    2,
                    7}));

// Several configurations and runtimes each get their own verdict, in the
// order the comparisons first name them.
TEST(RuntimeVerdictsApart, OnePerConfigurationAndRuntime)
{
    // Same runtime and frame as the first row below, with only the configuration changed. Grouping
    // by runtime alone would merge the two and turn compat's identical into differs.
    CaptureComparison other = row("compat", 1, CaptureVerdict::differs, 3);
    other.configuration = "640x480 16bpp";
    // The groups are interleaved, so a verdict has to gather rows that are not adjacent: again is
    // the same at frame 1 and differs at frame 2.
    std::vector<RuntimeVerdict> verdicts = runtime_verdicts(
        {row("compat", 1, CaptureVerdict::same), row("again", 1, CaptureVerdict::same), other,
         row("again", 2, CaptureVerdict::differs, 4), row("compat", 2, CaptureVerdict::same)});
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].runtime + " " + result_name(verdicts[0].result), "compat identical");
    EXPECT_EQ(verdicts[1].runtime + " " + result_name(verdicts[1].result), "again differs");
    EXPECT_EQ(verdicts[1].first_frame, 2u);
    EXPECT_EQ(verdicts[2].configuration + " " + result_name(verdicts[2].result), "640x480 16bpp differs");
}

// The page draws the images of a difference in as PNG data, and what came
// from a run (a runtime's name, a note) stays text.
TEST(ValidationPage, DrawsTheImagesInAndEscapesWhatRunsGave)
{
    // Two pixels by one, three bytes each, make the 6 bytes given as the string's length.
    RgbImage image;
    image.width = 2;
    image.height = 1;
    image.rgb = std::string("\x10\x20\x30\x40\x50\x60", 6);
    ValidationResults results;
    results.frames = {1, 2};
    results.runtimes = {"system", "<b>compat</b>"};
    results.comparisons = {row("<b>compat</b>", 2, CaptureVerdict::differs, 7),
                           row("<b>compat</b>", 1, CaptureVerdict::same)};
    results.comparisons[0].reference = results.comparisons[1].reference = "system";
    results.comparisons[0].difference.slight_pixels = 5;
    results.verdicts = runtime_verdicts(results.comparisons);
    // The same image fills all three places, so a single search string can count them below.
    results.verdicts[0].expected = results.verdicts[0].actual = results.verdicts[0].marked = image;
    std::string page = validation_page(results);
    // This covers the whole page, so the page's own markup cannot use this tag either.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;compat&lt;/b&gt; against system"), std::string::npos);
    EXPECT_NE(page.find("First differs at frame 2</span>: 0.700 % of its pixels (7 of 1000), 5 of them slightly"),
              std::string::npos);
    std::string uri = png_data_uri(image);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(uri.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << "a PNG's signature";
    size_t at = 0;
    int images = 0;
    while ((at = page.find("<img src=\"" + uri + "\"", at)) != std::string::npos) {
        ++images;
        // Stepping past the match keeps find from returning the same position forever.
        ++at;
    }
    EXPECT_EQ(images, 3);
    // Two pixels wide is shown enlarged to at least 320, pixels kept square.
    EXPECT_NE(page.find("width=\"320\" height=\"160\" class=\"enlarged\""), std::string::npos);
}
