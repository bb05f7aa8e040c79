// Data and script for gnuplot, and running it.
#include "sweep/outputs/plot_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/process/process.h"
#include "sweep/render/html_text.h"
#include "sweep/render/plot_layout.h"

namespace sweep {

namespace {

// gnuplot's point types for our markers, filled where there is a choice.
int point_type(Marker marker)
{
    // The return after the switch answers for a value outside the listed markers, with the
    // circle's type.
    switch (marker) {
    case Marker::circle:
        return 7;
    case Marker::square:
        return 5;
    case Marker::triangle_up:
        return 9;
    case Marker::diamond:
        return 13;
    case Marker::triangle_down:
        return 11;
    case Marker::plus:
        return 1;
    case Marker::cross:
        return 2;
    case Marker::star:
        return 3;
    }
    return 7;
}

// Joins the tick labels into gnuplot's parenthesised list, as in "(10, 20, 50)". The labels stand
// there as positions, so tick_label has to give text that gnuplot reads as a number.
std::string tic_list(const std::vector<double> &ticks)
{
    std::string list;
    for (double tick : ticks)
        list += (list.empty() ? "" : ", ") + tick_label(tick);
    return "(" + list + ")";
}

// Where a series' boxes stand at a sprite count or in its row: series side
// by side so that none hides another, as on the page.
double position(const MainPlot &plot, size_t series, double sprites)
{
    // The series' place relative to the middle of its group: -1, 0, 1 for three series, -0.5 and
    // 0.5 for two. The subtraction is unsigned, so there must be at least one series.
    double offset = static_cast<double>(series) - static_cast<double>(plot.series.size() - 1) / 2.0;
    // Without a sprite axis the position is the column number from 1, which has to agree with the
    // tics plot_script writes.
    if (!plot.over_counts)
        return static_cast<double>(series + 1);
    // A share of the axis length: 0.008 for up to six series, then 0.05 divided by their number,
    // so that the whole group stays within 5 % of the axis. Ten series stand 0.005 apart and span
    // 4.5 %.
    double step = std::min(0.008, 0.05 / static_cast<double>(plot.series.size()));
    // On a log axis an equal distance is an equal factor. From 10 to 1000 an offset of 1 at 0.008
    // multiplies by 10^0.016, which moves 100 to about 103.8.
    if (plot.x.log)
        return sprites * std::pow(10.0, offset * step * std::log10(plot.x.high / plot.x.low));
    return sprites + offset * step * (plot.x.high - plot.x.low);
}

// The width goes into the data in axis units. In the layout with one sprite count, columns are 1
// apart and a box takes 0.3 of that.
double box_width(const MainPlot &plot, double at)
{
    if (!plot.over_counts)
        return 0.3;
    double share = 0.012;
    // On a log axis the width must grow with the position, or boxes would shrink towards the
    // right. From 10 to 1000 the factor is 10^0.024, so a box at 100 is about 11.4 wide.
    if (plot.x.log)
        return at * (std::pow(10.0, share * std::log10(plot.x.high / plot.x.low)) - 1.0) * 2.0;
    return share * (plot.x.high - plot.x.low);
}

// Runs gnuplot on NAME.gp in dir, which draws into the names it is given
// on its command line. Its messages go to NAME.log.
void run_gnuplot(const std::string &dir, const std::string &name, const std::string &svg_part,
                 const std::string &png_part)
{
    // The -e assignments run before the script, so its exists() tests find both names set. Running
    // in dir lets the script name plot.dat without a path.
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
    // The timeout is tested before the exit status, so that a gnuplot stopped here is reported as
    // unfinished and not as failed.
    ProcessEnd end = gnuplot.stop(1);
    if (!finished)
        throw Error("cannot write " + dir + "/" + name + ".svg: gnuplot did not finish within 120 s (see " + name +
                    ".log)");
    if (!end.exited || end.exit_status != 0)
        throw Error("cannot write " + dir + "/" + name + ".svg: gnuplot failed (see " + name + ".log)");
}

bool ends_with(const std::string &text, const std::string &end)
{
    // The size test comes first because the unsigned subtraction would wrap when the text is
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A PNG ends with its IEND chunk, an SVG with its closing tag: gnuplot
// exits 0 after a write that failed, so what it left is checked.
void check_drawn(const std::string &dir, const std::string &part, const std::string &name, const std::string &end)
{
    // An unreadable part file is reported under the final name, which the user knows, and not
    // under the hidden one.
    std::string text;
    try {
        text = read_file(dir + "/" + part);
    } catch (const Error &) {
        throw Error("cannot write " + dir + "/" + name + ": gnuplot left nothing");
    }
    // Text output may end in a newline after the closing tag. An empty file stays empty here and
    // fails the test below as incomplete.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (!ends_with(text, end))
        throw Error("cannot write " + dir + "/" + name + ": gnuplot left it incomplete");
}

// Both names lie in the same directory, so the rename stays within one file system and replaces an
// older plot in one step.
void take_drawn(const std::string &dir, const std::string &part, const std::string &name)
{
    if (std::rename((dir + "/" + part).c_str(), (dir + "/" + name).c_str()) != 0)
        throw Error("cannot write " + dir + "/" + name + ": " + std::strerror(errno));
}

/*
 * One block per series (position, median, quartiles, whiskers, box width),
 * then one per series that has runs beyond its whiskers (position, run).
 */
std::string plot_data(const MainPlot &plot)
{
    // Lines starting with # are comments to gnuplot. The columns are numbered from 1 in this
    // order, and plot_script picks them by number, so the two must change together.
    std::string data = "# position median q1 q3 whisker_low whisker_high box_width\n";
    for (size_t s = 0; s < plot.series.size(); ++s) {
        data += "# " + plot.series[s].title + "\n";
        for (const PlotPoint &point : plot.series[s].points) {
            double at = position(plot, s, point.sprites);
            data += fmt::format("{:.6g} {:.3f} {:.3f} {:.3f} {:.3f} {:.3f} {:.6g}\n", at, point.box.summary.median,
                                point.box.summary.lower_quartile, point.box.summary.upper_quartile,
                                point.box.whisker_low, point.box.whisker_high, box_width(plot, at));
        }
        // Two blank lines end a block, which is what gnuplot's "index" counts.
        data += "\n\n";
    }
    // These blocks follow those of the boxes, so the script reads series s at index series count +
    // s: with three series, the second one's runs are index 4.
    for (size_t s = 0; s < plot.series.size(); ++s) {
        data += "# runs beyond the whiskers: " + plot.series[s].title + "\n";
        for (const PlotPoint &point : plot.series[s].points) {
            for (double run : point.box.beyond)
                data += fmt::format("{:.6g} {:.3f}\n", position(plot, s, point.sprites), run);
        }
        data += "\n\n";
    }
    return data;
}

std::string plot_script(const MainPlot &plot, const SweepContext &context)
{
    std::string title = fmt::format("spritebench: {}, {} runs of {} per cell", plot.value_label, context.runs,
                                    run_length_text(context, number_text(context.run_seconds)));
    // The file names can be set from gnuplot's command line; run by hand,
    // the script draws plot.svg and plot.png.
    std::string script = "if (!exists(\"svg_file\")) svg_file = \"plot.svg\"\n"
                         "if (!exists(\"png_file\")) png_file = \"plot.png\"\n"
                         "set title " +
                         gnuplot_quoted(title) + " font \",12\"\n" + "set label 1 " +
                         gnuplot_quoted("markers: medians; boxes: quartiles; whiskers: runs within 1.5 IQR; "
                                        "circles: runs beyond") +
                         " at graph 0.5, graph 1.02 center font \",9\"\n"
                         "set ylabel " +
                         gnuplot_quoted(plot.value_label) +
                         "\n"
                         "set grid xtics ytics\n"
                         "set key outside right top\n"
                         "set style fill transparent solid 0.2 border\n";
    if (plot.value.log)
        script += "set logscale y\n";
    script += fmt::format("set yrange [{:.6g}:{:.6g}]\nset ytics {}\n", plot.value.low, plot.value.high,
                          tic_list(plot.value.ticks));
    if (plot.over_counts) {
        script += "set xlabel \"sprites\"\n";
        if (plot.x.log)
            script += "set logscale x\n";
        script += fmt::format("set xrange [{:.6g}:{:.6g}]\nset xtics {}\n", plot.x.low, plot.x.high,
                              tic_list(plot.x.ticks));
    } else {
        // One sprite count: a column per series, named under it.
        std::string tics;
        for (size_t s = 0; s < plot.series.size(); ++s)
            tics += fmt::format("{}{} {}", s ? ", " : "", gnuplot_quoted(plot.series[s].title), s + 1);
        script +=
            fmt::format("set xlabel \"{} sprites\"\nset xrange [0.4:{:.1f}]\nset xtics ({}) rotate by 30 right\n"
                        "set bmargin 10\n",
                        tick_label(plot.counts.empty() ? 0.0 : plot.counts.front()),
                        static_cast<double>(plot.series.size()) + 0.6, tics);
    }
    script += "set terminal svg size 960,600 dynamic noenhanced font \"sans,11\" background rgb \"white\"\n"
              "set output svg_file\n"
              "plot";
    std::string separator = " ";
    for (size_t s = 0; s < plot.series.size(); ++s) {
        const PlotSeries &series = plot.series[s];
        std::string colour = fmt::format("lc rgb \"{}\"", series.style.colour);
        script +=
            fmt::format("{}\"plot.dat\" index {} using 1:3:5:6:4:7 with candlesticks whiskerbars 0.6 {} lw 1.2 "
                        "notitle",
                        separator, s, colour);
        separator = ", \\\n     ";
        script += fmt::format("{}\"plot.dat\" index {} using 1:2 with {} {} lw 2 pt {} ps 1.1 title {}", separator,
                              s, plot.over_counts ? "linespoints" : "points", colour,
                              point_type(series.style.marker), gnuplot_quoted(series.title));
        bool beyond = false;
        for (const PlotPoint &point : series.points)
            beyond = beyond || !point.box.beyond.empty();
        if (beyond)
            script += fmt::format("{}\"plot.dat\" index {} using 1:2 with points {} pt 6 ps 0.7 notitle",
                                  separator, plot.series.size() + s, colour);
    }
    script += "\n"
              "set terminal pngcairo size 960,600 noenhanced font \"sans,10\" background rgb \"white\"\n"
              "set output png_file\n"
              "replot\n";
    return script;
}

} // namespace

// The null pointer ends the list for loops without a count. The log is listed because it stays
// behind when gnuplot fails.
const char *const plot_files[] = {"plot.dat", "plot.gp", "plot.svg", "plot.png", "plot.log", nullptr};

PlotResult write_plot(const std::string &dir, const SweepSummary &summary)
{
    // A counted sweep's plot shows what it counted, not its virtual clock's rates.
    MainPlot plot = summary.context.counted ? counted_main_plot(summary.cells) : main_plot(summary.cells);
    if (plot.series.empty())
        return {false, "nothing to plot"};
    return draw_plot_files(dir, "plot", plot_data(plot), plot_script(plot, summary.context));
}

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
        // Both checks come before the first rename, so an incomplete PNG also keeps the new SVG
        // from replacing an older one.
        check_drawn(dir, svg_part, name + ".svg", "</svg>");
        check_drawn(dir, png_part, name + ".png", std::string("IEND\xae\x42\x60\x82", 8));
        take_drawn(dir, svg_part, name + ".svg");
        take_drawn(dir, png_part, name + ".png");
    } catch (const Error &) {
        // A part that was not made or is already renamed makes remove fail, which is ignored. The
        // log stays, since the errors from run_gnuplot point to it.
        std::remove((dir + "/" + svg_part).c_str());
        std::remove((dir + "/" + png_part).c_str());
        throw;
    }
    std::remove((dir + "/" + name + ".log").c_str());
}

PlotResult draw_plot_files(const std::string &dir, const std::string &name, const std::string &data,
                           const std::string &script)
{
    // Data and script are written before gnuplot is looked for, so they are there to be drawn by
    // hand when it is not installed.
    write_file_atomically(dir + "/" + name + ".dat", data);
    write_file_atomically(dir + "/" + name + ".gp", script);
    if (!on_path("gnuplot"))
        return {false, "gnuplot is not installed (Debian package gnuplot-nox)"};
    draw_with_gnuplot(dir, name);
    return {true, ""};
}

std::string gnuplot_quoted(const std::string &text)
{
    // Quotes and backslashes get a backslash, since gnuplot interprets both inside double quotes:
    // a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace sweep
