// What the sweep's plots show, decided once for the page and for gnuplot:
// box statistics of a cell's runs, axes fitted to the data, the series and
// their colours and markers, and the layout chosen for the matrix.
#ifndef SPRITEBENCH_SWEEP_PLOT_LAYOUT_H
#define SPRITEBENCH_SWEEP_PLOT_LAYOUT_H

#include <string>
#include <vector>

#include "sweep/model/axes.h"
#include "sweep/model/results.h"
#include "sweep/model/statistics.h"

namespace sweep {

// The runs' summary as the sweep computes it, with whiskers to the
// furthest run within 1.5 interquartile ranges of the quartiles (Tukey's
// fences) and the runs beyond the whiskers.
struct BoxStats {
    RunSummary summary;
    double whisker_low = 0.0;
    double whisker_high = 0.0;
    std::vector<double> beyond; // runs outside the whiskers, ascending
};
BoxStats box_stats(const std::vector<double> &runs);

// An axis over [low, high] with its tick values. Logarithmic only when
// asked for and the data span at least a factor of ten; ticks at 1, 2 and
// 5 times a power of ten (decades alone when there would be too many), and
// a linear axis ends at the ticks just outside the data.
struct Scale {
    bool log = false;
    double low = 0.0;
    double high = 1.0;
    std::vector<double> ticks;
    // 0 at low, 1 at high.
    double fraction(double value) const;
};
Scale fit_scale(double minimum, double maximum, bool allow_log);

// Okabe and Ito's colour-blind-safe palette (yellow left out: it does not
// show on white), paired with eight markers so that no two of the first 56
// series look alike even without colour.
enum class Marker { circle, square, triangle_up, diamond, triangle_down, plus, cross, star };
struct SeriesStyle {
    const char *colour;
    Marker marker;
};
SeriesStyle series_style(size_t index);
const char *marker_name(Marker marker);

struct PlotPoint {
    size_t cell; // index into the sweep's cells
    double sprites;
    BoxStats box;
};

struct PlotSeries {
    std::string title;
    SeriesStyle style;
    std::vector<PlotPoint> points; // by sprite count
};

/*
 * The main plot of a sweep. Cells that differ only in sprite count form a
 * series, titled by depth and runtime and by the benchmark, image, driver,
 * size and flags where the sweep varied them. With more than one sprite count the series
 * are lines over the counts; with one, each series is a row of its own
 * (over_counts false). Cells without runs or without sprites are left
 * out; a failed cell shows the runs it had.
 */
struct MainPlot {
    bool over_counts = false;
    std::vector<double> counts;      // ascending
    std::vector<PlotSeries> series;  // in the order their first cell appears
    std::vector<int> series_of_cell; // per cell, -1 when not plotted
    Scale x;                         // sprites (over_counts only)
    Scale value;                     // frames per second, or what value_label says
    std::string value_label = "frames per second";
};
MainPlot main_plot(const std::vector<CellOutcome> &cells);

/*
 * A counted sweep's main plot: each run's counted lead measure (estimated
 * cycles a frame), where its frame rates are the virtual clock's, the value
 * axis labelled by it.
 */
MainPlot counted_main_plot(const std::vector<CellOutcome> &cells);

// The cells' configurations, for varying_axes.
std::vector<Cell> cells_of(const std::vector<CellOutcome> &cells);

/*
 * A cell's configuration for a reader, e.g. "system, dummy, 640x480,
 * 16 bpp, flags none, 100 sprites", the benchmark and image first when the
 * cell names them; or only the axes that vary (varying_axes; all of them
 * when none does); or only those that do not.
 */
std::string cell_label(const Cell &cell);
std::string cell_label(const Cell &cell, const std::vector<bool> &varying);
std::string constant_axes_text(const Cell &cell, const std::vector<bool> &varying);

} // namespace sweep

#endif
