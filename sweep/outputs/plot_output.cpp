// Data and script for gnuplot, and running it.
#include "sweep/outputs/plot_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/run/process.h"

namespace sweep {

namespace {

struct Series {
    std::string title;
    int depth_index;
    int runtime_index;
    std::vector<size_t> cells; // by sprite count
};

template <typename T> int index_of(const std::vector<T> &values, const T &value)
{
    return static_cast<int>(std::find(values.begin(), values.end(), value) - values.begin());
}

// The values each axis takes in the sweep, in the order first seen.
struct AxisValues {
    std::vector<std::string> runtimes;
    std::vector<int> depths;
    std::set<std::string> drivers;
    std::set<std::pair<int, int>> sizes;
    std::set<unsigned> flag_sets;
};

AxisValues axis_values(const std::vector<Cell> &cells)
{
    AxisValues values;
    for (const Cell &cell : cells) {
        if (std::find(values.runtimes.begin(), values.runtimes.end(), cell.runtime) == values.runtimes.end())
            values.runtimes.push_back(cell.runtime);
        if (std::find(values.depths.begin(), values.depths.end(), cell.depth) == values.depths.end())
            values.depths.push_back(cell.depth);
        values.drivers.insert(cell.driver);
        values.sizes.insert({cell.width, cell.height});
        values.flag_sets.insert(cell.flags);
    }
    return values;
}

// A line's title names the depth and runtime, and the other axes where the
// sweep varied them.
std::string series_title(const Cell &cell, const AxisValues &values)
{
    std::string title = fmt::format("{} bpp, {}", cell.depth, cell.runtime);
    if (values.drivers.size() > 1)
        title += ", " + cell.driver;
    if (values.sizes.size() > 1)
        title += fmt::format(", {}x{}", cell.width, cell.height);
    if (values.flag_sets.size() > 1)
        title += ", " + flag_set_name(cell.flags);
    return title;
}

// A line joins the cells that differ only in sprite count, in the order of
// their first cell, each line's cells by sprite count.
std::vector<Series> plot_series(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    AxisValues values = axis_values(results.cells);
    std::vector<Series> series;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const Cell &cell = results.cells[i];
        if (outcomes[i].summary.count == 0 || cell.sprites <= 0)
            continue;
        std::string title = series_title(cell, values);
        auto found = std::find_if(series.begin(), series.end(), [&](const Series &line) { return line.title == title; });
        if (found == series.end())
            found = series.insert(series.end(), Series{title, index_of(values.depths, cell.depth),
                                                       index_of(values.runtimes, cell.runtime), {}});
        found->cells.push_back(i);
    }
    for (Series &line : series)
        std::sort(line.cells.begin(), line.cells.end(),
                  [&](size_t a, size_t b) { return results.cells[a].sprites < results.cells[b].sprites; });
    return series;
}

std::string plot_data(const SweepResults &results, const std::vector<CellOutcome> &outcomes,
                      const std::vector<Series> &series)
{
    std::string data = "# sprites median_fps min_fps max_fps\n";
    for (const Series &line : series) {
        data += "# " + line.title + "\n";
        for (size_t cell : line.cells) {
            const RunSummary &summary = outcomes[cell].summary;
            data += fmt::format("{} {:.3f} {:.3f} {:.3f}\n", results.cells[cell].sprites, summary.median,
                                summary.minimum, summary.maximum);
        }
        data += "\n\n";
    }
    return data;
}

std::string plot_script(const SweepResults &results, const std::vector<Series> &series)
{
    std::string title = fmt::format("spritebench: median frames per second, bars from min to max ({} runs of {} s)",
                                    results.context.value("runs", 0), results.context.value("run_seconds", 0.0));
    // The file names can be set from gnuplot's command line; run by hand,
    // the script draws plot.svg and plot.png.
    std::string script = "if (!exists(\"svg_file\")) svg_file = \"plot.svg\"\n"
                         "if (!exists(\"png_file\")) png_file = \"plot.png\"\n"
                         "set title " + gnuplot_quoted(title) + "\n" +
                         "set logscale xy\n"
                         "set xlabel \"sprites\"\n"
                         "set ylabel \"frames per second\"\n"
                         "set grid xtics ytics mxtics mytics\n"
                         "set key outside right top\n"
                         "set offsets graph 0.05, graph 0.05, 0, 0\n"
                         "set terminal svg size 960,600 dynamic font \"sans,11\" background rgb \"white\"\n"
                         "set output svg_file\n"
                         "plot";
    for (size_t i = 0; i < series.size(); ++i) {
        const Series &line = series[i];
        script += fmt::format("{}\"plot.dat\" index {} using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6 lc {} dt {} title {}",
                              i ? ", \\\n     " : " ", i, line.depth_index + 1, line.runtime_index + 1,
                              gnuplot_quoted(line.title));
    }
    script += "\n"
              "set terminal pngcairo size 960,600 font \"sans,10\" background rgb \"white\"\n"
              "set output png_file\n"
              "replot\n";
    return script;
}

} // namespace

namespace {

// Runs gnuplot on NAME.gp in dir, which draws into the names it is given
// on its command line. Its messages go to NAME.log.
void run_gnuplot(const std::string &dir, const std::string &name, const std::string &svg_part,
                 const std::string &png_part)
{
    Launch launch;
    launch.program = "gnuplot";
    launch.arguments = {"-e", fmt::format("svg_file=\"{}\"; png_file=\"{}\"", svg_part, png_part), name + ".gp"};
    launch.directory = dir;
    launch.err = Output::file;
    launch.err_file = name + ".log";
    Process gnuplot(launch);
    // Two small plots take well under a second; a gnuplot still at it after
    // this long is stuck.
    bool finished = gnuplot.wait_for(120);
    ProcessEnd end = gnuplot.stop(1);
    if (!finished)
        throw Error("cannot write " + dir + "/" + name + ".svg: gnuplot did not finish within 120 s (see " + name +
                    ".log)");
    if (!end.exited || end.exit_status != 0)
        throw Error("cannot write " + dir + "/" + name + ".svg: gnuplot failed (see " + name + ".log)");
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A PNG ends with its IEND chunk, an SVG with its closing tag: gnuplot
// exits 0 after a write that failed, so what it left is checked.
void check_drawn(const std::string &dir, const std::string &part, const std::string &name, const std::string &end)
{
    std::string text;
    try {
        text = read_file(dir + "/" + part);
    } catch (const Error &) {
        throw Error("cannot write " + dir + "/" + name + ": gnuplot left nothing");
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (!ends_with(text, end))
        throw Error("cannot write " + dir + "/" + name + ": gnuplot left it incomplete");
}

void take_drawn(const std::string &dir, const std::string &part, const std::string &name)
{
    if (std::rename((dir + "/" + part).c_str(), (dir + "/" + name).c_str()) != 0)
        throw Error("cannot write " + dir + "/" + name + ": " + std::strerror(errno));
}

} // namespace

/*
 * gnuplot draws into hidden part files, and the plot is renamed into place
 * only once both files have been checked, as the one writer does for the
 * others.
 */
void draw_with_gnuplot(const std::string &dir, const std::string &name)
{
    std::string svg_part = "." + name + ".svg.part";
    std::string png_part = "." + name + ".png.part";
    try {
        run_gnuplot(dir, name, svg_part, png_part);
        check_drawn(dir, svg_part, name + ".svg", "</svg>");
        check_drawn(dir, png_part, name + ".png", std::string("IEND\xae\x42\x60\x82", 8));
        take_drawn(dir, svg_part, name + ".svg");
        take_drawn(dir, png_part, name + ".png");
    } catch (const Error &) {
        std::remove((dir + "/" + svg_part).c_str());
        std::remove((dir + "/" + png_part).c_str());
        throw;
    }
    std::remove((dir + "/" + name + ".log").c_str());
}

std::string gnuplot_quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

const char *const plot_files[] = {"plot.dat", "plot.gp", "plot.svg", "plot.png", "plot.log", nullptr};

PlotResult write_plot(const std::string &dir, const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::vector<Series> series = plot_series(results, outcomes);
    if (series.empty())
        return {false, "nothing to plot"};
    return draw_plot_files(dir, "plot", plot_data(results, outcomes, series), plot_script(results, series));
}

PlotResult draw_plot_files(const std::string &dir, const std::string &name, const std::string &data,
                           const std::string &script)
{
    write_file_atomically(dir + "/" + name + ".dat", data);
    write_file_atomically(dir + "/" + name + ".gp", script);
    if (!on_path("gnuplot"))
        return {false, "gnuplot is not installed (Debian package gnuplot-nox)"};
    draw_with_gnuplot(dir, name);
    return {true, ""};
}

} // namespace sweep
