// Data and script for gnuplot, and running it.
#include "sweep/outputs/plot_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/error.h"
#include "sweep/files.h"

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

// A line joins the cells that differ only in sprite count; its title names
// the depth and runtime, and the other axes where the sweep varied them.
std::vector<Series> plot_series(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::vector<std::string> runtimes;
    std::vector<int> depths;
    std::set<std::string> drivers;
    std::set<std::pair<int, int>> sizes;
    std::set<unsigned> flag_sets;
    for (const Cell &cell : results.cells) {
        if (std::find(runtimes.begin(), runtimes.end(), cell.runtime) == runtimes.end())
            runtimes.push_back(cell.runtime);
        if (std::find(depths.begin(), depths.end(), cell.depth) == depths.end())
            depths.push_back(cell.depth);
        drivers.insert(cell.driver);
        sizes.insert({cell.width, cell.height});
        flag_sets.insert(cell.flags);
    }

    std::map<std::string, Series> by_key;
    std::vector<std::string> order;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const Cell &cell = results.cells[i];
        if (outcomes[i].summary.count == 0 || cell.sprites <= 0)
            continue;
        std::string title = fmt::format("{} bpp, {}", cell.depth, cell.runtime);
        if (drivers.size() > 1)
            title += ", " + cell.driver;
        if (sizes.size() > 1)
            title += fmt::format(", {}x{}", cell.width, cell.height);
        if (flag_sets.size() > 1)
            title += ", " + flag_set_name(cell.flags);
        auto found = by_key.find(title);
        if (found == by_key.end()) {
            order.push_back(title);
            found = by_key.emplace(title, Series{title, index_of(depths, cell.depth), index_of(runtimes, cell.runtime), {}})
                        .first;
        }
        found->second.cells.push_back(i);
    }

    std::vector<Series> series;
    for (const std::string &title : order) {
        Series line = by_key[title];
        std::sort(line.cells.begin(), line.cells.end(),
                  [&](size_t a, size_t b) { return results.cells[a].sprites < results.cells[b].sprites; });
        series.push_back(line);
    }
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
    std::string script = "set title " + gnuplot_quoted(title) + "\n" +
                         "set logscale xy\n"
                         "set xlabel \"sprites\"\n"
                         "set ylabel \"frames per second\"\n"
                         "set grid xtics ytics mxtics mytics\n"
                         "set key outside right top\n"
                         "set offsets graph 0.05, graph 0.05, 0, 0\n"
                         "set terminal svg size 960,600 dynamic font \"sans,11\" background rgb \"white\"\n"
                         "set output \"plot.svg\"\n"
                         "plot";
    for (size_t i = 0; i < series.size(); ++i) {
        const Series &line = series[i];
        script += fmt::format("{}\"plot.dat\" index {} using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6 lc {} dt {} title {}",
                              i ? ", \\\n     " : " ", i, line.depth_index + 1, line.runtime_index + 1,
                              gnuplot_quoted(line.title));
    }
    script += "\n"
              "set terminal pngcairo size 960,600 font \"sans,10\" background rgb \"white\"\n"
              "set output \"plot.png\"\n"
              "replot\n";
    return script;
}

} // namespace

// Runs gnuplot on NAME.gp in dir. Its messages go to NAME.log, which is
// removed when it succeeds and named in the error when it does not.
void run_gnuplot(const std::string &dir, const std::string &name)
{
    std::string script = name + ".gp";
    std::string log = name + ".log";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) < 0)
            _exit(126);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log_fd >= 0 ? log_fd : null_fd, 2);
        execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        throw Error("cannot run gnuplot");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error("gnuplot failed, see " + dir + "/" + log);
    // gnuplot can exit 0 after a write that failed: check what it left.
    std::string svg = read_file(dir + "/" + name + ".svg");
    if (svg.find("</svg>") == std::string::npos)
        throw Error(dir + "/" + name + ".svg: gnuplot left it incomplete");
    if (read_file(dir + "/" + name + ".png").size() < 8)
        throw Error(dir + "/" + name + ".png: gnuplot left it incomplete");
    std::remove((dir + "/" + log).c_str());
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
    write_file_atomically(dir + "/plot.dat", plot_data(results, outcomes, series));
    write_file_atomically(dir + "/plot.gp", plot_script(results, series));
    if (!on_path("gnuplot"))
        return {false, "gnuplot is not installed (Debian package gnuplot-nox)"};
    run_gnuplot(dir, "plot");
    return {true, ""};
}

} // namespace sweep
