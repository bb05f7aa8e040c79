// Inline SVG plots for the sweep's pages.
#include "sweep/render/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "sweep/render/html_text.h"

namespace sweep {

// ---------------------------------------------------------------------------
// The drawing
// ---------------------------------------------------------------------------

namespace {

// Draws the plots as SVG text. Each plot function sets up a Frame for the plotting area, fits or
// receives a Scale for each axis, and adds elements to an SvgDrawing, whose finish() wraps them in
// the svg element with the title. Values become coordinates through across() and upward(), which
// clamp to the frame. SVG paints in document order, so the order of the calls decides what covers
// what: grid and outline come first, markers late. The sizes in the code are in viewBox units.
constexpr double title_band = 30.0; // room for the visible title
// Has to match the 12px that the style sheet gives svg.plot text, because the room for labels is
// estimated from it.
constexpr double label_font = 12.0;
// Not among the colours of series_style, so a flagged run differs from its series whatever colour
// that has.
const char *const outlier_colour = "#C00000";

// One "x,y" pair for a points attribute, rounded to a tenth like other coordinates.
std::string xy(double x, double y)
{
    return svg_coordinate(x) + "," + svg_coordinate(y);
}

// SVG closes a polygon by itself, so the first corner is not repeated at the end. The attributes
// are copied unescaped.
std::string polygon(const std::vector<std::pair<double, double>> &corners, const std::string &attributes)
{
    std::string points;
    for (const auto &corner : corners)
        points += (points.empty() ? "" : " ") + xy(corner.first, corner.second);
    return "<polygon points=\"" + points + "\" " + attributes + "/>";
}

} // namespace

// The title is kept as raw text and escaped in finish(); escaping it before would show entities to
// the reader.
SvgDrawing::SvgDrawing(double width, double height, const std::string &title)
    : width_(width), height_(height), title_(title)
{
}

// Here and in the other drawing methods attributes is markup copied as it is. Only fixed strings
// and formatted colours or numbers should go in, not text from a run.
void SvgDrawing::line(double x1, double y1, double x2, double y2, const std::string &attributes)
{
    body_ += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" {}/>", svg_coordinate(x1),
                         svg_coordinate(y1), svg_coordinate(x2), svg_coordinate(y2), attributes);
}

// Fewer than two points make no line and add nothing, so a caller that wants a lone point seen
// must draw a marker, as trace_svg does. The explicit fill="none" is needed because SVG otherwise
// fills the area under a polyline.
void SvgDrawing::polyline(const std::vector<std::pair<double, double>> &points, const std::string &attributes)
{
    if (points.size() < 2)
        return;
    std::string list;
    for (const auto &point : points)
        list += (list.empty() ? "" : " ") + xy(point.first, point.second);
    body_ += "<polyline fill=\"none\" points=\"" + list + "\" " + attributes + "/>";
}

// A negative width or height is an error in SVG, so it is drawn as zero. Callers whose corners may
// come in either order have to sort them first, as box_and_whiskers does.
void SvgDrawing::rect(double x, double y, double width, double height, const std::string &attributes)
{
    body_ += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" {}/>", svg_coordinate(x),
                         svg_coordinate(y), svg_coordinate(std::max(width, 0.0)),
                         svg_coordinate(std::max(height, 0.0)), attributes);
}

// Markers of about the same ink: the radius is that of the circle, the
// other shapes are scaled to look as large.
void SvgDrawing::marker(Marker marker, double x, double y, double r, const std::string &colour, bool filled)
{
    // A marker that is not filled is painted white, not left transparent, so it hides the line
    // that runs behind it and reads as a ring.
    std::string paint = fmt::format("fill=\"{}\" stroke=\"{}\" stroke-width=\"1.5\"", filled ? colour : "#ffffff",
                                    colour);
    // Plus and cross have no area to fill; they are drawn with this thicker stroke and ignore
    // filled.
    std::string stroke = fmt::format("stroke=\"{}\" stroke-width=\"2\" stroke-linecap=\"round\"", colour);
    switch (marker) {
    case Marker::circle:
        body_ += fmt::format("<circle cx=\"{}\" cy=\"{}\" r=\"{}\" {}/>", svg_coordinate(x), svg_coordinate(y),
                             svg_coordinate(r), paint);
        break;
    case Marker::square:
        rect(x - r * 0.9, y - r * 0.9, r * 1.8, r * 1.8, paint);
        break;
    case Marker::triangle_up:
        body_ += polygon({{x, y - r * 1.15}, {x + r * 1.1, y + r * 0.8}, {x - r * 1.1, y + r * 0.8}}, paint);
        break;
    case Marker::triangle_down:
        body_ += polygon({{x, y + r * 1.15}, {x + r * 1.1, y - r * 0.8}, {x - r * 1.1, y - r * 0.8}}, paint);
        break;
    case Marker::diamond:
        body_ += polygon({{x, y - r * 1.25}, {x + r * 1.05, y}, {x, y + r * 1.25}, {x - r * 1.05, y}}, paint);
        break;
    case Marker::plus:
        line(x - r * 1.2, y, x + r * 1.2, y, stroke);
        line(x, y - r * 1.2, x, y + r * 1.2, stroke);
        break;
    case Marker::cross:
        line(x - r, y - r, x + r, y + r, stroke);
        line(x - r, y + r, x + r, y - r, stroke);
        break;
    case Marker::star: {
        // Ten corners, 36 degrees apart, alternate between an outer reach of 1.35 r and an inner
        // one of 0.6 r, which gives five points. The first angle is -90 degrees, straight up
        // because y grows downwards.
        std::vector<std::pair<double, double>> corners;
        for (int i = 0; i < 10; ++i) {
            double angle = -M_PI / 2.0 + i * M_PI / 5.0;
            double reach = i % 2 == 0 ? r * 1.35 : r * 0.6;
            corners.push_back({x + reach * std::cos(angle), y + reach * std::sin(angle)});
        }
        body_ += polygon(corners, paint);
        break;
    }
    }
}

// The content is escaped here, so callers pass plain text such as series titles directly.
void SvgDrawing::text(double x, double y, const std::string &text, const std::string &attributes)
{
    body_ += fmt::format("<text x=\"{}\" y=\"{}\" {}>{}</text>", svg_coordinate(x), svg_coordinate(y), attributes,
                         html_escape(text));
}

// The title goes in twice: as the title element, which names the image for assistive software, and
// as visible text in the band at the top. In CSS min-width wins over the style sheet's max-width
// of 100 %, so an 880 wide plot shrinks to 616 px at the least and then the figure around it
// scrolls. Nothing is changed, so the call can be repeated.
std::string SvgDrawing::finish() const
{
    return fmt::format("<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {0} {1}\" "
                       "width=\"{0}\" height=\"{1}\" style=\"min-width:{2}px\" role=\"img\"><title>{3}</title>"
                       "<text class=\"plot-title\" x=\"{4}\" y=\"19\" text-anchor=\"middle\">{3}</text>{5}</svg>",
                       svg_coordinate(width_), svg_coordinate(height_), svg_coordinate(width_ * 0.7),
                       html_escape(title_), svg_coordinate(width_ / 2.0), body_);
}

// Borrows SvgDrawing to produce the elements but writes its own svg tag, since finish() would add
// a title, a minimum width and the plot class. It is hidden from screen readers because a sample
// of colour and shape says nothing there.
std::string legend_swatch(const SeriesStyle &style, bool with_line)
{
    SvgDrawing swatch(30, 16, "");
    // The line comes before the marker so that the marker covers its middle, as in the plot.
    if (with_line)
        swatch.line(1, 8, 29, 8, fmt::format("stroke=\"{}\" stroke-width=\"2\"", style.colour));
    swatch.marker(style.marker, 15, 8, 4.5, style.colour, true);
    return "<svg class=\"swatch\" viewBox=\"0 0 30 16\" width=\"30\" height=\"16\" aria-hidden=\"true\">" +
           swatch.elements() + "</svg>";
}

// ---------------------------------------------------------------------------
// Axes and boxes
// ---------------------------------------------------------------------------

namespace {

// The rectangle the data are drawn in, inside the margins for title, ticks and labels. y grows
// downwards, so bottom() is the larger number and belongs to the low end of a vertical axis.
struct Frame {
    double left;
    double top;
    double width;
    double height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// Keeps a value beyond the axis on the edge of the frame, where it stays visible without running
// over the labels.
double clamped(double fraction)
{
    return std::min(1.0, std::max(0.0, fraction));
}

double across(const Frame &frame, const Scale &scale, double value)
{
    return frame.left + clamped(scale.fraction(value)) * frame.width;
}

// Subtracts from the bottom because y grows downwards. In a frame with top 40 and height 390, a
// fraction of 0.25 lands at 430 - 97.5 = 332.5.
double upward(const Frame &frame, const Scale &scale, double value)
{
    return frame.bottom() - clamped(scale.fraction(value)) * frame.height;
}

// An estimate, as no font is at hand: 0.62 of the size for each character, so ten characters at 12
// make 74.4. Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, or
// accented text would seem wider than it is.
double text_width(const std::string &text, double size)
{
    size_t characters = 0;
    for (char byte : text)
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1u : 0u;
    return static_cast<double>(characters) * size * 0.62;
}

// The text cut with an ellipsis to fit width at the label size.
std::string fitted(const std::string &text, double width)
{
    if (text_width(text, label_font) <= width)
        return text;
    std::string cut = text;
    // Measures with the ellipsis attached, so the result fits including it. The loop also ends on
    // an empty string, which leaves the bare ellipsis however narrow the width.
    while (!cut.empty() && text_width(cut + "…", label_font) > width) {
        cut.pop_back();
        // Continuation bytes are removed along with the lead byte before them, so the cut does not
        // leave part of a UTF-8 character, which html_escape would turn into replacement
        // characters.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0)
            cut.pop_back();
    }
    return cut + "…";
}

// Called after the axes so that the outline lies over the ends of the grid lines.
void frame_outline(SvgDrawing &drawing, const Frame &frame)
{
    drawing.rect(frame.left, frame.top, frame.width, frame.height, "class=\"frame\"");
}

// Tick labels sit 15 below the frame and the axis label 33, so the caller has to leave some 40
// units there. The grid is drawn here too, which is why this comes before the data.
void horizontal_axis(SvgDrawing &drawing, const Frame &frame, const Scale &scale, const std::string &label)
{
    for (double tick : scale.ticks) {
        double x = across(frame, scale, tick);
        drawing.line(x, frame.top, x, frame.bottom(), "class=\"grid\"");
        drawing.text(x, frame.bottom() + 15, tick_label(tick), "class=\"tick\" text-anchor=\"middle\"");
    }
    if (!label.empty())
        drawing.text(frame.left + frame.width / 2.0, frame.bottom() + 33, label,
                     "class=\"axis-label\" text-anchor=\"middle\"");
}

// Tick labels end 6 to the left of the frame, moved 4 down because y is the text's baseline and
// not its middle. The axis label is turned about its own anchor at x 16, so it reads upwards and
// stays centred on the frame; the left margin must hold both.
void vertical_axis(SvgDrawing &drawing, const Frame &frame, const Scale &scale, const std::string &label)
{
    for (double tick : scale.ticks) {
        double y = upward(frame, scale, tick);
        drawing.line(frame.left, y, frame.right(), y, "class=\"grid\"");
        drawing.text(frame.left - 6, y + 4, tick_label(tick), "class=\"tick\" text-anchor=\"end\"");
    }
    double middle = frame.top + frame.height / 2.0;
    drawing.text(16, middle, label,
                 fmt::format("class=\"axis-label\" text-anchor=\"middle\" transform=\"rotate(-90 16 {})\"",
                             svg_coordinate(middle)));
}

// A box over the quartiles with whiskers and, unless the plot draws every
// run itself, rings for the runs beyond them, along the value axis given by
// `place`; `centre` is the position across it.
void box_and_whiskers(SvgDrawing &drawing, const BoxStats &box, bool value_across, double centre, double half,
                      const std::function<double(double)> &place, const SeriesStyle &style,
                      bool rings_beyond = true)
{
    std::string stroke = fmt::format("stroke=\"{}\" stroke-width=\"1.5\"", style.colour);
    // Everything is converted to coordinates once, and the two branches below differ only in which
    // coordinate gets the value.
    double low = place(box.whisker_low);
    double high = place(box.whisker_high);
    double q1 = place(box.summary.lower_quartile);
    double q3 = place(box.summary.upper_quartile);
    double cap = half * 0.6;
    // The light fill lets the grid and the whisker line show through. The stroke is part of the
    // string, so the box is outlined as well.
    std::string fill = fmt::format("fill=\"{}\" fill-opacity=\"0.18\" {}", style.colour, stroke);
    if (value_across) {
        drawing.line(low, centre, high, centre, stroke);
        drawing.line(low, centre - cap, low, centre + cap, stroke);
        drawing.line(high, centre - cap, high, centre + cap, stroke);
        drawing.rect(std::min(q1, q3), centre - half, std::fabs(q3 - q1), 2 * half, fill);
    } else {
        drawing.line(centre, low, centre, high, stroke);
        drawing.line(centre - cap, low, centre + cap, low, stroke);
        drawing.line(centre - cap, high, centre + cap, high, stroke);
        // A larger value has a smaller y on a vertical axis, so the quartiles arrive in reverse
        // order. The minimum and the absolute difference give the corner and size whichever way
        // place runs.
        drawing.rect(centre - half, std::min(q1, q3), 2 * half, std::fabs(q3 - q1), fill);
    }
    if (!rings_beyond)
        return;
    for (double run : box.beyond) {
        double at = place(run);
        if (value_across)
            drawing.marker(Marker::circle, at, centre, 2.5, style.colour, false);
        else
            drawing.marker(Marker::circle, centre, at, 2.5, style.colour, false);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The plots
// ---------------------------------------------------------------------------

std::string main_plot_svg(const MainPlot &plot, const std::string &title)
{
    const std::string &value_label = plot.value_label;
    // Over several counts the value axis stands upright with lines between the medians; with one
    // count it lies flat and each series gets a row.
    if (plot.over_counts) {
        const double width = 880, height = 480;
        Frame frame{72, title_band + 10, width - 72 - 20, height - title_band - 10 - 50};
        SvgDrawing drawing(width, height, title);
        horizontal_axis(drawing, frame, plot.x, "sprites");
        vertical_axis(drawing, frame, plot.value, value_label);
        frame_outline(drawing, frame);
        auto place = [&](double value) { return upward(frame, plot.value, value); };
        // Series side by side at each count, so that boxes do not hide each other.
        double step = std::min(7.0, 48.0 / static_cast<double>(std::max<size_t>(plot.series.size(), 1)));
        for (size_t s = 0; s < plot.series.size(); ++s) {
            const PlotSeries &series = plot.series[s];
            // Centres the group on its count: three series at a step of 7 stand at -7, 0 and 7.
            // From seven series on the step shrinks, so that the group stays under 48 wide.
            double offset = (static_cast<double>(s) - static_cast<double>(plot.series.size() - 1) / 2.0) * step;
            std::vector<std::pair<double, double>> medians;
            // One entry for each point in the same order, so medians[p] belongs to points[p]
            // below. The boxes take their x from here, which keeps the offset the same for line,
            // box and marker.
            for (const PlotPoint &point : series.points)
                medians.push_back(
                    {across(frame, plot.x, point.sprites) + offset, place(point.box.summary.median)});
            drawing.polyline(medians, fmt::format("stroke=\"{}\" stroke-width=\"2\"", series.style.colour));
            for (size_t p = 0; p < series.points.size(); ++p)
                box_and_whiskers(drawing, series.points[p].box, false, medians[p].first, 4, place, series.style);
            // A pass of its own after the boxes, so that no box of this series covers its markers.
            for (const auto &median : medians)
                drawing.marker(series.style.marker, median.first, median.second, 4.5, series.style.colour, true);
        }
        return drawing.finish();
    }

    double longest = 0;
    for (const PlotSeries &series : plot.series)
        longest = std::max(longest, text_width(series.title, label_font));
    const double width = 880, row = 30;
    // The widest title plus a margin, held between 80 and 380. fitted() below gets 12 less than
    // this, so a title is cut only when the upper limit applies.
    double labels = std::min(380.0, std::max(80.0, longest + 14));
    // Grows with the rows: three series give 40 + 90 + 50 = 180. Counting at least one row leaves
    // an empty plot with a frame of some height.
    double height = title_band + 10 + row * static_cast<double>(std::max<size_t>(plot.series.size(), 1)) + 50;
    Frame frame{labels, title_band + 10, width - labels - 24,
                row * static_cast<double>(std::max<size_t>(plot.series.size(), 1))};
    SvgDrawing drawing(width, height, title);
    horizontal_axis(drawing, frame, plot.value, value_label);
    frame_outline(drawing, frame);
    auto place = [&](double value) { return across(frame, plot.value, value); };
    for (size_t s = 0; s < plot.series.size(); ++s) {
        const PlotSeries &series = plot.series[s];
        // The middle of the row, which the label, the box and the marker share.
        double centre = frame.top + row * (static_cast<double>(s) + 0.5);
        drawing.text(frame.left - 8, centre + 4, fitted(series.title, labels - 12),
                     "class=\"row-label\" text-anchor=\"end\"");
        for (const PlotPoint &point : series.points) {
            box_and_whiskers(drawing, point.box, true, centre, 7, place, series.style);
            drawing.marker(series.style.marker, place(point.box.summary.median), centre, 5, series.style.colour,
                           true);
        }
    }
    return drawing.finish();
}

std::string distribution_svg(const std::vector<double> &runs, const std::vector<bool> &flagged,
                             const SeriesStyle &style, const std::string &title, const std::string &value_label)
{
    const double width = 360, height = 112;
    Frame frame{22, title_band + 4, width - 44, 38};
    SvgDrawing drawing(width, height, title);
    BoxStats box = box_stats(runs);
    // Linear even for runs far apart, so distances between runs can be compared by eye.
    Scale scale = fit_scale(box.summary.minimum, box.summary.maximum, false);
    horizontal_axis(drawing, frame, scale, value_label);
    frame_outline(drawing, frame);
    // Without runs the axis and frame are still returned, so the figure keeps its size.
    if (runs.empty())
        return drawing.finish();
    auto place = [&](double value) { return across(frame, scale, value); };
    double centre = frame.top + frame.height / 2.0;
    // No rings for the runs beyond the whiskers, since the loop below draws every run and would
    // put a second mark on them.
    box_and_whiskers(drawing, box, true, centre, 10, place, style, false);
    drawing.line(place(box.summary.median), centre - 10, place(box.summary.median), centre + 10,
                 fmt::format("stroke=\"{}\" stroke-width=\"2.5\"", style.colour));
    // Every run as a point, spread a little across the box so that equal
    // values stay countable.
    for (size_t i = 0; i < runs.size(); ++i) {
        // The offset depends on the index alone, so the same runs give the same drawing. 7 and 9
        // share no factor, so nine runs in a row take nine different heights from -12 to 12,
        // starting -12, 9, 3; the frame reaches 19 either way.
        double spread = (static_cast<double>((i * 7) % 9) - 4.0) * 3.0;
        // flagged may be shorter than runs; a run without an entry counts as not flagged.
        bool outlier = i < flagged.size() && flagged[i];
        drawing.marker(Marker::circle, place(runs[i]), centre + spread, outlier ? 3.5 : 2.2,
                       outlier ? outlier_colour : "#333333", true);
    }
    return drawing.finish();
}

std::string trace_svg(const std::vector<double> &milliseconds, const std::string &title)
{
    const double width = 360, height = 200;
    Frame frame{52, title_band + 6, width - 52 - 20, height - title_band - 6 - 48};
    SvgDrawing drawing(width, height, title);
    double highest = 0.0;
    for (double value : milliseconds)
        highest = std::max(highest, value);
    // Indices run from 0 to size - 1. The lower limit of 1 gives the axis some length when there
    // are no values or a single one.
    Scale x = fit_scale(0.0, std::max(1.0, static_cast<double>(milliseconds.size()) - 1.0), false);
    // Starts at zero, so heights on the plot are in proportion to the times. If no value is above
    // zero the axis goes to 1.
    Scale y = fit_scale(0.0, highest > 0.0 ? highest : 1.0, false);
    horizontal_axis(drawing, frame, x, "bucket of frames, in order");
    vertical_axis(drawing, frame, y, "ms");
    frame_outline(drawing, frame);
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < milliseconds.size(); ++i)
        points.push_back({across(frame, x, static_cast<double>(i)), upward(frame, y, milliseconds[i])});
    drawing.polyline(points, "stroke=\"#0072B2\" stroke-width=\"1.2\"");
    // polyline() draws nothing for one point, so it gets a marker.
    if (points.size() == 1)
        drawing.marker(Marker::circle, points[0].first, points[0].second, 3, "#0072B2", true);
    return drawing.finish();
}

std::string curve_svg(const std::vector<CurveSeries> &series, const std::string &title)
{
    const double width = 880, height = 420;
    Frame frame{72, title_band + 10, width - 72 - 20, height - title_band - 10 - 50};
    SvgDrawing drawing(width, height, title);
    // Start values that any real value replaces. Without points they stay reversed, which
    // fit_scale takes as no data and turns into 0 to 1.
    double lowest = INFINITY, highest = -INFINITY;
    for (const CurveSeries &line : series) {
        for (const auto &point : line.points) {
            lowest = std::min(lowest, point.second);
            highest = std::max(highest, point.second);
        }
    }
    // The percentile axis counts nines, -log10(1 - p), so that the slow tail
    // where stutters live gets as much room as the first half of the frames;
    // 100 % (the slowest frame) stands one step past 99.99 %.
    auto nines = [](double percentile) { return -std::log10(1.0 - std::min(percentile, 99.99) / 100.0); };
    // Set by hand, in nines and not in percentiles: 50 lies at 0.3, 90 at 1, 99 at 2 and 99.9 at
    // 3. 100 is capped at 99.99, because the logarithm of zero is infinite, and so lands on the
    // end at 4. The tick list stays empty since the ticks are drawn below.
    Scale x{false, 0.0, 4.0, {}};
    Scale y = fit_scale(lowest, highest, true);
    // horizontal_axis would print the position on the scale, so the ticks are drawn here, placed
    // by nines and labelled with the percentile.
    for (double percentile : {0.0, 50.0, 90.0, 99.0, 99.9, 100.0}) {
        double at = across(frame, x, nines(percentile));
        drawing.line(at, frame.top, at, frame.bottom(), "class=\"grid\"");
        drawing.text(at, frame.bottom() + 15, tick_label(percentile), "class=\"tick\" text-anchor=\"middle\"");
    }
    drawing.text(frame.left + frame.width / 2.0, frame.bottom() + 33, "percentile of frames",
                 "class=\"axis-label\" text-anchor=\"middle\"");
    vertical_axis(drawing, frame, y, "frame time (ms)");
    frame_outline(drawing, frame);
    for (const CurveSeries &line : series) {
        std::vector<std::pair<double, double>> points;
        for (const auto &point : line.points)
            points.push_back({across(frame, x, nines(point.first)), upward(frame, y, point.second)});
        // The line joins the points in the order given, so each series has to come sorted by
        // percentile.
        drawing.polyline(points, fmt::format("stroke=\"{}\" stroke-width=\"2\"", line.style.colour));
        for (const auto &point : points)
            drawing.marker(line.style.marker, point.first, point.second, 3.5, line.style.colour, true);
    }
    return drawing.finish();
}

std::string forest_svg(const std::vector<ForestRow> &rows, double noise_pct, const std::string &title,
                       const std::string &axis)
{
    // A percentage becomes a distance from the ratio 1: 2 gives a band from 0.98 to 1.02. A
    // negative figure counts as no band.
    double band = std::max(0.0, noise_pct) / 100.0;
    // Starting from the band keeps the ratio 1 on the axis even when every row lies to one side of
    // it, or there are no rows.
    double lowest = 1.0 - band, highest = 1.0 + band;
    double longest = 0;
    for (const ForestRow &row : rows) {
        // The ratio is compared as well as the interval's ends, so it stays on the axis should it
        // lie outside its own interval.
        lowest = std::min({lowest, row.low, row.ratio});
        highest = std::max({highest, row.high, row.ratio});
        longest = std::max(longest, text_width(row.label, label_font));
    }
    const double width = 1000, row_height = 28, verdicts = 170;
    double labels = std::min(380.0, std::max(80.0, longest + 14));
    size_t count = std::max<size_t>(rows.size(), 1);
    // The plotting area takes what the labels and the 170 for the verdicts leave of the width,
    // from 450 with the longest labels to 750 with the shortest.
    Frame frame{labels, title_band + 10, width - labels - verdicts, row_height * static_cast<double>(count)};
    // The height follows from the frame, so rows can be added without changing it; the 50 below
    // hold the ticks and the axis label.
    SvgDrawing drawing(width, frame.bottom() + 50, title);
    // Room on both sides, so that no point sits on the frame.
    double room = (highest - lowest) * 0.05;
    Scale scale = fit_scale(lowest - room, highest + room, false);
    auto place = [&](double value) { return across(frame, scale, value); };
    // Drawn before the axis so that the grid stays visible on top of the shading.
    if (band > 0.0)
        drawing.rect(place(1.0 - band), frame.top, place(1.0 + band) - place(1.0 - band), frame.height,
                     "class=\"noise-band\"");
    horizontal_axis(drawing, frame, scale, axis);
    frame_outline(drawing, frame);
    // The line of equal results comes after the grid and before the rows, so it shows over the one
    // and under the other.
    drawing.line(place(1.0), frame.top, place(1.0), frame.bottom(), "class=\"parity\"");
    for (size_t i = 0; i < rows.size(); ++i) {
        const ForestRow &row = rows[i];
        double centre = frame.top + row_height * (static_cast<double>(i) + 0.5);
        std::string stroke = fmt::format("stroke=\"{}\" stroke-width=\"2.5\"", row.colour);
        drawing.text(frame.left - 8, centre + 4, fitted(row.label, labels - 12),
                     "class=\"row-label\" text-anchor=\"end\"");
        // The interval from low to high, then a cap at either end; the diamond for the ratio comes
        // last so that it lies on top of the line.
        drawing.line(place(row.low), centre, place(row.high), centre, stroke);
        drawing.line(place(row.low), centre - 5, place(row.low), centre + 5, stroke);
        drawing.line(place(row.high), centre - 5, place(row.high), centre + 5, stroke);
        drawing.marker(Marker::diamond, place(row.ratio), centre, 5, row.colour, true);
        // Written to the right of the frame in the row's colour. Unlike the label it is not cut to
        // fit, so a verdict has to be short enough for its margin.
        drawing.text(frame.right() + 10, centre + 4, row.verdict,
                     fmt::format("class=\"verdict-label\" fill=\"{}\"", row.colour));
    }
    return drawing.finish();
}

} // namespace sweep
