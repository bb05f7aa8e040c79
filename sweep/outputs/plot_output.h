// The sweep's plot drawn by gnuplot as plot.svg and plot.png, laid out as
// the report page's main plot: lines over the sprite counts when there are
// several, a column per series when there is one; quartile boxes, whiskers
// and the runs beyond them; each series its own colour and marker; axes
// fitted to the data.
#ifndef SPRITEBENCH_SWEEP_PLOT_OUTPUT_H
#define SPRITEBENCH_SWEEP_PLOT_OUTPUT_H

#include <string>

#include "sweep/model/results.h"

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
PlotResult write_plot(const std::string &dir, const SweepSummary &summary);

// Runs gnuplot in dir on NAME.gp, whose script draws into the files named
// by its variables svg_file and png_file, and puts NAME.svg and NAME.png in
// place; throws Error, naming NAME.log, when it fails or leaves either
// incomplete.
void draw_with_gnuplot(const std::string &dir, const std::string &name);

// Writes NAME.dat and NAME.gp into dir and draws them as above; no plot,
// with a note, when gnuplot is not installed.
PlotResult draw_plot_files(const std::string &dir, const std::string &name, const std::string &data,
                           const std::string &script);

// A string in gnuplot's double quotes.
std::string gnuplot_quoted(const std::string &text);

} // namespace sweep

#endif
