// A long history as show and the page give it: every point of a short
// series, the points that tell a long one's story (its ends, its change
// points, its outliers), and on the page the measures the gate does not
// judge on request only.
#include "sweep/history/history_output.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/history/history_page.h"

using namespace sweep;

namespace {

// n entries at 1000 fps, 1100 from step_at on, entry outlier at 1500.
HistoryView view_of(size_t n, size_t step_at, size_t outlier, bool gated)
{
    HistoryView view;
    view.store = "h.sqlite";
    AnalysedSeries analysed;
    analysed.series.cell = "system dummy 640x480 8bpp none 1000";
    analysed.series.measure = gated ? "fps" : "user_s";
    analysed.gated = gated;
    for (size_t i = 0; i < n; ++i) {
        StoredEntry entry;
        entry.commit.id = "c" + std::to_string(i);
        view.entries.push_back(entry);
        double value = (i >= step_at ? 1100.0 : 1000.0) * (1.0 + 0.001 * static_cast<double>(i % 7));
        if (i == outlier)
            value = 1500.0;
        analysed.series.points.push_back({i, value, value * 0.99, value * 1.01, 9});
    }
    analysed.detection = detect_change_points(analysed.series, DetectionSettings());
    view.series.push_back(analysed);
    return view;
}

} // namespace

TEST(LongHistory, ShowsItsEndsChangePointsAndOutliers)
{
    HistoryView view = view_of(200, 120, 50, true);
    ASSERT_EQ(view.series[0].detection.change_points.size(), 1u);
    ASSERT_EQ(view.series[0].detection.change_points[0].point, 120u);
    std::vector<size_t> expected = {0, 1, 2, 50, 118, 119, 120, 121};
    for (size_t i = 190; i < 200; ++i)
        expected.push_back(i);
    EXPECT_EQ(shown_points(view.series[0]), expected);

    std::string text = history_text(view);
    EXPECT_NE(text.find("(47 entries between; history export --csv has every one)"), std::string::npos) << text;
    EXPECT_NE(text.find("change at entry 121"), std::string::npos) << text;

    // Short series are shown whole.
    HistoryView short_view = view_of(whole_series_points, 30, 10, true);
    EXPECT_EQ(shown_points(short_view.series[0]).size(), whole_series_points);
    EXPECT_EQ(history_text(short_view).find("entries between"), std::string::npos);
}

TEST(LongHistory, ThePageDrawsTheMeasuresTheGateDoesNotJudgeOnRequest)
{
    HistoryView view = view_of(200, 120, 50, false);
    std::string page = history_page(view);
    EXPECT_NE(page.find("Not drawn here, in series of more than 60 entries: user_s"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    view.measure_asked = true;
    EXPECT_NE(history_page(view).find("<svg"), std::string::npos);
}

// A long series' plot is thinned to a few hundred marks; a short one draws
// every point.
TEST(LongHistory, LongPlotsAreThinnedShortOnesDrawnWhole)
{
    HistoryView view = view_of(3000, 2000, 1234, true);
    std::string page = history_page(view);
    size_t marks = 0;
    for (size_t at = page.find("<circle"); at != std::string::npos; at = page.find("<circle", at + 1))
        ++marks;
    EXPECT_LT(marks, 400u);
    EXPECT_GT(marks, 250u);
    HistoryView whole = view_of(200, 120, 50, true);
    std::string whole_page = history_page(whole);
    size_t whole_marks = 0;
    for (size_t at = whole_page.find("<circle"); at != std::string::npos; at = whole_page.find("<circle", at + 1))
        ++whole_marks;
    EXPECT_EQ(whole_marks, 200u);
}
