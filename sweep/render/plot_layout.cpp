// Box statistics, fitted axes, series styles and the main plot's layout.
#include "sweep/render/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "sweep/model/measures.h"

namespace sweep {

namespace {

// Nice step for a linear axis: 1, 2, 2.5 or 5 times a power of ten, about
// five steps over the range.
double nice_step(double range)
{
    // The range must be above zero for the logarithm; fit_scale widens a range of one value before
    // it calls. A range of 37 gives raw 7.4 and magnitude 1, and the first multiple that reaches
    // it is 10.
    double raw = range / 5.0;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double multiple : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The slack lets a raw step that rounding has put a hair above a multiple still take that
        // multiple.
        if (multiple * magnitude >= raw * 0.999)
            return multiple * magnitude;
    }
    return 10.0 * magnitude;
}

// Both bounds must be positive. Walks the decades from the one holding low to the one reaching
// high and keeps the multiples inside the bounds; ticks come out ascending as long as multiples
// ascends within one decade.
std::vector<double> log_ticks(double low, double high, const std::vector<double> &multiples)
{
    std::vector<double> ticks;
    int first = static_cast<int>(std::floor(std::log10(low)));
    int last = static_cast<int>(std::ceil(std::log10(high)));
    for (int exponent = first; exponent <= last; ++exponent) {
        for (double multiple : multiples) {
            double tick = multiple * std::pow(10.0, exponent);
            // pow and the division that made the bounds both round, so a tick meant to lie exactly
            // on a bound is let through.
            if (tick >= low * (1 - 1e-9) && tick <= high * (1 + 1e-9))
                ticks.push_back(tick);
        }
    }
    return ticks;
}

} // namespace

namespace {

// A cell's configuration in reading order, each part with whether it is
// among the axes that vary; an axis named only when several is left out
// where the cell does not name it.
std::vector<std::pair<bool, std::string>> label_parts(const Cell &cell, const std::vector<bool> &varying)
{
    std::vector<std::pair<bool, std::string>> parts;
    for (const Axis &row : axes()) {
        if (row.named_when_several && row.text(cell).empty())
            continue;
        // An empty varying marks every part as not varying. The one-argument cell_label relies on
        // this: it asks for the parts that do not vary and so gets them all.
        bool varies = !varying.empty() && varying[row.index];
        parts.push_back({varies, axis_label(row, cell)});
    }
    return parts;
}

// Joins the parts whose varying flag equals wanted, so the same list serves the varying label and
// the constant remainder.
std::string joined_parts(const Cell &cell, const std::vector<bool> &varying, bool wanted)
{
    std::string out;
    for (const auto &part : label_parts(cell, varying)) {
        if (part.first == wanted)
            out += (out.empty() ? "" : ", ") + part.second;
    }
    return out;
}

} // namespace

std::string cell_label(const Cell &cell)
{
    return joined_parts(cell, {}, false);
}

std::string cell_label(const Cell &cell, const std::vector<bool> &varying)
{
    std::string label = joined_parts(cell, varying, true);
    // When no axis varies the label would be empty, so the full configuration stands in.
    return label.empty() ? cell_label(cell) : label;
}

// Complements the two-argument cell_label: together they cover the parts of the cell once. Empty
// when every part varies.
std::string constant_axes_text(const Cell &cell, const std::vector<bool> &varying)
{
    return joined_parts(cell, varying, false);
}

// Without runs the whiskers stay at zero and beyond stays empty, next to whatever summary
// summarize_runs gives for no runs.
BoxStats box_stats(const std::vector<double> &runs)
{
    BoxStats box;
    box.summary = summarize_runs(runs);
    if (runs.empty())
        return box;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    double q1 = box.summary.lower_quartile;
    double q3 = box.summary.upper_quartile;
    // With quartiles 10 and 14 the reach is 6 and the fences are 4 and 20: a run of 19 can become
    // the upper whisker, one of 21 goes to beyond.
    double reach = 1.5 * box.summary.interquartile_range;
    // Starting at the quartiles keeps a whisker from ending inside the box when no run within the
    // fences lies further out.
    box.whisker_low = q1;
    box.whisker_high = q3;
    for (double run : sorted) {
        if (run < q1 - reach || run > q3 + reach) {
            box.beyond.push_back(run);
            continue;
        }
        box.whisker_low = std::min(box.whisker_low, run);
        box.whisker_high = std::max(box.whisker_high, run);
    }
    return box;
}

// The result is not limited to 0..1; a value outside the axis gives a fraction outside it, and the
// drawing code clamps. high must differ from low. On a log axis a value of zero or less has no
// logarithm and goes to the low end.
double Scale::fraction(double value) const
{
    if (log) {
        if (value <= 0.0)
            return 0.0;
        return (std::log10(value) - std::log10(low)) / (std::log10(high) - std::log10(low));
    }
    return (value - low) / (high - low);
}

Scale fit_scale(double minimum, double maximum, bool allow_log)
{
    Scale scale;
    // No data can arrive as infinities in reverse order, as from curve_svg without points, and NaN
    // fails the same test. The axis then runs from 0 to 1.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum) {
        minimum = 0.0;
        maximum = 1.0;
    }
    // The minimum is tested first because the ratio and the logarithms need it positive. Data from
    // 5 to 50 just reach the factor of ten.
    if (allow_log && minimum > 0.0 && maximum / minimum >= 10.0) {
        scale.log = true;
        // A little room beyond the data, so no marker sits on the frame.
        scale.low = minimum / 1.08;
        scale.high = maximum * 1.08;
        scale.ticks = log_ticks(scale.low, scale.high, {1.0, 2.0, 5.0});
        // From 1 to 1000 there are ten ticks at 1, 2 and 5, one too many, so the axis keeps 1, 10,
        // 100 and 1000.
        if (scale.ticks.size() > 9)
            scale.ticks = log_ticks(scale.low, scale.high, {1.0});
        return scale;
    }

    double range = maximum - minimum;
    // Values closer than the six digits the axis is written with (a counted
    // sweep's virtual frame rates) are one value there.
    if (range <= std::fabs(maximum) * 1e-5) {
        // One value: a window of a few percent around it (or around zero).
        double half = maximum != 0.0 ? std::fabs(maximum) * 0.05 : 1.0;
        // Both ends move, so the value stands near the middle: 100 becomes 95 to 105, and with a
        // step of 2 the axis runs from 94 to 106.
        minimum -= half;
        maximum += half;
        range = maximum - minimum;
    }
    double step = nice_step(range);
    // Rounds outwards to whole steps: data from 12 to 49 with a step of 10 give 10 to 50. The 1e-9
    // keeps an end that is already a multiple from moving a full step out through rounding.
    scale.low = std::floor(minimum / step + 1e-9) * step;
    scale.high = std::ceil(maximum / step - 1e-9) * step;
    if (minimum >= 0.0 && scale.low < 0.0)
        scale.low = 0.0;
    // Repeated addition gathers rounding error, so the limit has some slack or the last tick could
    // go missing. A tick that should be zero is stored as exactly zero, or its label would show a
    // tiny remainder.
    for (double tick = scale.low; tick <= scale.high + step * 1e-6; tick += step)
        scale.ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
    return scale;
}

SeriesStyle series_style(size_t index)
{
    static const char *const colours[] = {"#0072B2", "#E69F00", "#009E73", "#D55E00",
                                          "#CC79A7", "#56B4E9", "#000000"};
    static const Marker markers[] = {Marker::circle,        Marker::square, Marker::triangle_up, Marker::diamond,
                                     Marker::triangle_down, Marker::plus,   Marker::cross,       Marker::star};
    // 7 and 8 share no factor, so a pair comes back only after 56 series: index 7 is the first
    // colour with a star, index 8 the second colour with a circle. The divisors must follow the
    // array lengths.
    return {colours[index % 7], markers[index % 8]};
}

const char *marker_name(Marker marker)
{
    switch (marker) {
    case Marker::circle:
        return "circle";
    case Marker::square:
        return "square";
    case Marker::triangle_up:
        return "triangle";
    case Marker::diamond:
        return "diamond";
    case Marker::triangle_down:
        return "inverted triangle";
    case Marker::plus:
        return "plus";
    case Marker::cross:
        return "cross";
    case Marker::star:
        return "star";
    }
    return "";
}

// Keeps the order, so an index into the result is also an index into cells.
std::vector<Cell> cells_of(const std::vector<CellOutcome> &cells)
{
    std::vector<Cell> configurations;
    for (const CellOutcome &cell : cells)
        configurations.push_back(cell.cell);
    return configurations;
}

namespace {

// A series' title: each axis's part as its row says, by its place.
std::string series_title(const Cell &cell, const std::vector<bool> &varying)
{
    std::vector<const Axis *> rows;
    for (const Axis &row : axes())
        rows.push_back(&row);
    // Axes with the same title_place keep the order of axes(), which makes the title the same for
    // every cell.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Axis *a, const Axis *b) { return a->title_place < b->title_place; });
    std::string title;
    for (const Axis *row : rows) {
        bool shown = row->in_series_title == InSeriesTitle::always_as_text ||
                     row->in_series_title == InSeriesTitle::always_as_label ||
                     (row->in_series_title == InSeriesTitle::where_varying &&
                      varying[static_cast<size_t>(row->id)]);
        if (!shown)
            continue;
        std::string part = row->in_series_title == InSeriesTitle::always_as_label ? axis_label(*row, cell)
                                                                                  : row->text(cell);
        title += (title.empty() ? "" : ", ") + part;
    }
    return title;
}

} // namespace

namespace {

// One pass over the cells groups them into series by title and gathers the sprite counts and the
// extremes of the runs; the axes are fitted afterwards, from those.
MainPlot plot_of(const std::vector<CellOutcome> &cells, const Measure &measure)
{
    MainPlot plot;
    std::vector<bool> varying = varying_axes(cells_of(cells));
    plot.series_of_cell.assign(cells.size(), -1);

    std::map<std::string, size_t> series_by_title;
    std::set<double> counts;
    double lowest = 0.0, highest = 0.0;
    bool any = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const CellOutcome &cell = cells[i];
        // A skipped cell keeps its -1 in series_of_cell and has no influence on the axes. The
        // sprite count must be positive for the log axis.
        if (runs_of(cell, measure).empty() || cell.cell.sprites <= 0)
            continue;
        // The title is also the key: cells with equal titles share a series, so anything that
        // should separate two series has to appear in it.
        std::string title = series_title(cell.cell, varying);
        auto found = series_by_title.find(title);
        if (found == series_by_title.end()) {
            // The size is read before the push below, so the stored index is the place the new
            // series is about to take.
            found = series_by_title.emplace(title, plot.series.size()).first;
            plot.series.push_back({title, series_style(plot.series.size()), {}});
        }
        PlotPoint point{i, static_cast<double>(cell.cell.sprites), box_stats(runs_of(cell, measure))};
        plot.series[found->second].points.push_back(point);
        plot.series_of_cell[i] = static_cast<int>(found->second);
        counts.insert(point.sprites);
        // The first plotted cell sets both extremes; comparing with the initial 0.0 would pull the
        // value axis down to zero.
        lowest = any ? std::min(lowest, point.box.summary.minimum) : point.box.summary.minimum;
        highest = any ? std::max(highest, point.box.summary.maximum) : point.box.summary.maximum;
        any = true;
    }
    // Lines are drawn through the points in this order. Only points move; each carries its cell
    // index, so it can still be traced back.
    for (PlotSeries &series : plot.series)
        std::stable_sort(series.points.begin(), series.points.end(),
                         [](const PlotPoint &a, const PlotPoint &b) { return a.sprites < b.sprites; });
    plot.counts.assign(counts.begin(), counts.end());
    plot.over_counts = plot.counts.size() > 1;
    if (plot.over_counts) {
        plot.x = fit_scale(plot.counts.front(), plot.counts.back(), plot.counts.front() > 0.0);
        // Room for the series' boxes side by side at the first and last count.
        if (plot.x.log) {
            // On a log axis equal distances are equal ratios, so the margin is a factor here and a
            // share of the width in the linear case.
            plot.x.low /= 1.12;
            plot.x.high *= 1.12;
        } else {
            double room = 0.04 * (plot.x.high - plot.x.low);
            plot.x.low -= room;
            plot.x.high += room;
        }
        // The counts that ran are the ticks that say most.
        if (plot.counts.size() <= 12)
            plot.x.ticks = plot.counts;
    }
    // With nothing plotted both extremes are 0, and fit_scale answers with an axis from -1 to 1.
    plot.value = fit_scale(lowest, highest, true);
    return plot;
}

} // namespace

MainPlot main_plot(const std::vector<CellOutcome> &cells)
{
    return plot_of(cells, frame_rate_measure());
}

// Same grouping and layout as main_plot, but runs are read through the lead measure, so the axis
// label has to be replaced along with them.
MainPlot counted_main_plot(const std::vector<CellOutcome> &cells)
{
    const Measure &measure = lead_measure(true);
    MainPlot plot = plot_of(cells, measure);
    plot.value_label = measure.words;
    return plot;
}

} // namespace sweep
