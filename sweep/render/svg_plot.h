// The sweep's plots drawn as inline SVG for its pages: the main plot, each
// cell's runs, frame-time traces and curves, and a comparison's forest plot.
// Every drawing carries its title, visible and as the SVG's <title>.
#ifndef SPRITEBENCH_SWEEP_SVG_PLOT_H
#define SPRITEBENCH_SWEEP_SVG_PLOT_H

#include <string>
#include <utility>
#include <vector>

#include "sweep/render/plot_layout.h"

namespace sweep {

// An SVG drawing built element by element. Text given to it is escaped;
// attribute strings are written as they are, so they must come from code.
class SvgDrawing {
public:
    SvgDrawing(double width, double height, const std::string &title);

    void line(double x1, double y1, double x2, double y2, const std::string &attributes);
    void polyline(const std::vector<std::pair<double, double>> &points, const std::string &attributes);
    void rect(double x, double y, double width, double height, const std::string &attributes);
    void marker(Marker marker, double x, double y, double radius, const std::string &colour, bool filled);
    void text(double x, double y, const std::string &text, const std::string &attributes);
    // The complete <svg> element, titled; or only what was drawn.
    std::string finish() const;
    const std::string &elements() const { return body_; }

private:
    double width_;
    double height_;
    std::string title_;
    std::string body_;
};

// A series' marker (and a stroke of its line) for a legend written in HTML.
std::string legend_swatch(const SeriesStyle &style, bool with_line);

// Frame rate of every plotted cell: lines over the sprite counts when the
// sweep has several, otherwise one row per series; medians as markers,
// quartile boxes, whiskers, and the runs beyond the whiskers as points.
std::string main_plot_svg(const MainPlot &plot, const std::string &title);

// One cell's runs as points over its box and whiskers; the runs the summary
// flagged as outliers drawn in red.
std::string distribution_svg(const std::vector<double> &runs, const std::vector<bool> &flagged,
                             const SeriesStyle &style, const std::string &title,
                             const std::string &value_label = "frames per second");

// Frame times over the run, one value per bucket of frames.
std::string trace_svg(const std::vector<double> &milliseconds, const std::string &title);

// Frame time against percentile of frames, one line per cell, on an axis
// that widens towards the slowest frames.
struct CurveSeries {
    std::string title;
    SeriesStyle style;
    std::vector<std::pair<double, double>> points; // percentile, milliseconds
};
std::string curve_svg(const std::vector<CurveSeries> &series, const std::string &title);

// One row per compared cell: the ratio as a point and its confidence
// interval as a bar, over the shaded band of ratios within the noise.
struct ForestRow {
    std::string label;
    double ratio = 1.0;
    double low = 1.0;
    double high = 1.0;
    std::string colour;
    std::string verdict;
};
std::string forest_svg(const std::vector<ForestRow> &rows, double noise_pct, const std::string &title,
                       const std::string &axis);

} // namespace sweep

#endif
