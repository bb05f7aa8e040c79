// Data and script of the frame-time plot.
#include "sweep/outputs/frame_time_plot.h"

#include <fmt/format.h>

#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

// Two blocks per cell with frame times: its median run's trace, then its
// percentile curve.
std::string frame_time_data(const SweepResults &results, const std::vector<size_t> &cells,
                            const std::vector<CellOutcome> &outcomes)
{
    std::string data;
    for (size_t cell : cells) {
        const CellOutcome &outcome = outcomes[cell];
        data += "# " + cell_key(results.cells[cell]) + ": bucket slowest_ms\n";
        for (size_t i = 0; i < outcome.frame_time_trace.size(); ++i)
            data += fmt::format("{} {:.6f}\n", i, outcome.frame_time_trace[i]);
        data += "\n\n# percentile ms\n";
        for (const auto &point : outcome.frame_time_curve)
            data += fmt::format("{} {:.6f}\n", point.first, point.second);
        data += "\n\n";
    }
    return data;
}

std::string frame_time_script(const SweepResults &results, const std::vector<size_t> &cells)
{
    std::string traces = "plot";
    std::string curves = "plot";
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string title = gnuplot_quoted(cell_key(results.cells[cells[i]]));
        const char *separator = i ? ", \\\n     " : " ";
        traces += fmt::format("{}\"frame-times.dat\" index {} using 1:2 with lines lw 1 lc {} title {}", separator,
                              2 * i, i + 1, title);
        curves += fmt::format("{}\"frame-times.dat\" index {} using 1:2 with linespoints lw 2 pt 7 ps 0.5 lc {} "
                              "title {}",
                              separator, 2 * i + 1, i + 1, title);
    }
    std::string body = "set multiplot layout 1,2 title \"spritebench: frame times\"\n"
                       "set logscale y\n"
                       "set grid xtics ytics\n"
                       "set key top left font \",8\"\n"
                       "set title \"Median run of each cell, in order (slowest frame of each bucket)\"\n"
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

const char *const frame_time_plot_files[] = {"frame-times.dat", "frame-times.gp", "frame-times.svg",
                                             "frame-times.png", "frame-times.log", nullptr};

PlotResult write_frame_time_plot(const std::string &dir, const SweepResults &results,
                                 const std::vector<CellOutcome> &outcomes)
{
    std::vector<size_t> cells;
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].has_frame_times && !outcomes[i].frame_time_trace.empty())
            cells.push_back(i);
    if (cells.empty())
        return {false, "no frame times to plot"};
    return draw_plot_files(dir, "frame-times", frame_time_data(results, cells, outcomes),
                           frame_time_script(results, cells));
}

} // namespace sweep
