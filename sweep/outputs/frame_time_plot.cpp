// Data and script of the frame-time plot, from the model of the sweep.
#include "sweep/outputs/frame_time_plot.h"

#include <vector>

#include <fmt/format.h>

#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

// The cells that hold frame times.
std::vector<const CellOutcome *> timed_cells(const SweepSummary &summary)
{
    // The pointers refer into summary.cells, so they hold only while the summary lives and that
    // vector is left alone. The cells keep their order, which fixes the block numbers used below.
    std::vector<const CellOutcome *> cells;
    for (const CellOutcome &cell : summary.cells)
        if (cell.has_frame_times && !cell.frame_time_trace.empty())
            cells.push_back(&cell);
    return cells;
}

// Two blocks per cell: its trace, then its percentile curve.
std::string frame_time_data(const std::vector<const CellOutcome *> &cells)
{
    std::string data;
    for (const CellOutcome *cell : cells) {
        data += "# " + cell_key(cell->cell) + ": bucket slowest_ms\n";
        const std::vector<double> &trace = cell->frame_time_trace;
        for (size_t i = 0; i < trace.size(); ++i)
            data += fmt::format("{} {:.6f}\n", i, trace[i]);
        // The last row already ended its line, so these two line feeds make two blank lines. That
        // is how gnuplot separates the data sets its index counts; a single blank line would only
        // break the curve.
        data += "\n\n# percentile ms\n";
        for (const auto &point : cell->frame_time_curve)
            data += fmt::format("{} {:.6f}\n", point.first, point.second);
        data += "\n\n";
    }
    return data;
}

// Needs the same list, in the same order, as frame_time_data: cell i's trace is data set 2i and
// its curve 2i + 1. The second cell (i = 1) thus reads index 2 and 3 and has line colour 2 in both
// plots.
std::string frame_time_script(const std::vector<const CellOutcome *> &cells)
{
    std::string traces = "plot";
    std::string curves = "plot";
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string title = gnuplot_quoted(cell_key(cells[i]->cell));
        // The first curve follows the word "plot" directly; later ones follow a comma and a
        // continued line, so each list stays one gnuplot command.
        const char *separator = i ? ", \\\n     " : " ";
        traces += fmt::format("{}\"frame-times.dat\" index {} using 1:2 with lines lw 1 lc {} title {}", separator,
                              2 * i, i + 1, title);
        curves += fmt::format("{}\"frame-times.dat\" index {} using 1:2 with linespoints lw 2 pt 7 ps 0.5 lc {} "
                              "title {}",
                              separator, 2 * i + 1, i + 1, title);
    }
    // The body runs twice, once per terminal, so it must leave gnuplot as it found it where that
    // matters: without the closing "unset xrange" the second pass would cut the traces to buckets
    // 0 to 100. The key is noenhanced so that an underscore in a cell's key is drawn as it is.
    std::string body =
        "set multiplot layout 1,2 title \"spritebench: frame times\"\n"
        "set logscale y\n"
        "set grid xtics ytics\n"
        "set key top left noenhanced font \",8\"\n"
        "set title \"One run of each cell (see the report for which), in order (slowest frame of each bucket)\"\n"
        "set xlabel \"frames, in up to 2000 buckets\"\n"
        "set ylabel \"frame time (ms)\"\n" +
        traces +
        "\n"
        "set title \"All measured runs of each cell: frame time at each percentile\"\n"
        "set xlabel \"percentile\"\n"
        "set xrange [0:100]\n" +
        curves +
        "\n"
        "unset multiplot\n"
        "unset xrange\n";
    // The file names can be set from gnuplot's command line; run by hand,
    // the script draws frame-times.svg and frame-times.png.
    return "if (!exists(\"svg_file\")) svg_file = \"frame-times.svg\"\n"
           "if (!exists(\"png_file\")) png_file = \"frame-times.png\"\n"
           "set terminal svg size 1280,600 dynamic font \"sans,11\" background rgb \"white\"\n"
           "set output svg_file\n" +
           body +
           "set terminal pngcairo size 1280,600 font \"sans,10\" background rgb \"white\"\n"
           "set output png_file\n" +
           body;
}

} // namespace

// The header declares this array without a size, so the null pointer at the end is what tells a
// reader of the list where to stop.
const char *const frame_time_plot_files[] = {"frame-times.dat", "frame-times.gp",  "frame-times.svg",
                                             "frame-times.png", "frame-times.log", nullptr};

PlotResult write_frame_time_plot(const std::string &dir, const SweepSummary &summary)
{
    std::vector<const CellOutcome *> cells = timed_cells(summary);
    // An empty list would leave a bare "plot" command in the script, so this returns a note before
    // anything is written.
    if (cells.empty())
        return {false, "no frame times to plot"};
    // One list feeds both builders, which keeps the script's index numbers in step with the data's
    // blocks.
    return draw_plot_files(dir, "frame-times", frame_time_data(cells), frame_time_script(cells));
}

} // namespace sweep
