// The sweep's plot drawn by gnuplot as plot.svg and plot.png, laid out as
// the report page's main plot: lines over the sprite counts when there are
// several, a column per series when there is one; quartile boxes, whiskers
// and the runs beyond them; each series its own colour and marker; axes
// fitted to the data.
#ifndef SPRITEBENCH_SWEEP_PLOT_OUTPUT_H
#define SPRITEBENCH_SWEEP_PLOT_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

namespace sweep {

struct PlotResult {
    bool drawn = false;
    std::string note; // why there is no plot, when there is none
};

// The files of the plot, for clearing an output directory.
extern const char *const plot_files[];

/*
 * Writes plot.dat and plot.gp into dir and has gnuplot draw plot.svg and
 * plot.png from them. No plot, with a note, when there is nothing to plot
 * (no cell with runs and more than 0 sprites) or gnuplot is not installed; throws
 * Error when a file cannot be written or gnuplot fails.
 */
PlotResult write_plot(const std::string &dir, const nlohmann::json &summary);

} // namespace sweep

#endif
