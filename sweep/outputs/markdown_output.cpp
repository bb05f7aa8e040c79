// Writing a sweep's cells as a Markdown table.
#include "sweep/outputs/markdown_output.h"

#include <set>

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/text.h"

namespace sweep {

namespace {

struct Varying {
    bool driver;
    bool size;
    bool flags;
};

Varying varying_axes(const std::vector<Cell> &cells)
{
    std::set<std::string> drivers;
    std::set<std::pair<int, int>> sizes;
    std::set<unsigned> flags;
    for (const Cell &cell : cells) {
        drivers.insert(cell.driver);
        sizes.insert({cell.width, cell.height});
        flags.insert(cell.flags);
    }
    return {drivers.size() > 1, sizes.size() > 1, flags.size() > 1};
}

// For a table cell: '|' would end the cell, a backquote open a code span.
std::string escaped(const std::string &raw)
{
    std::string out;
    for (char c : escape_unprintable(raw)) {
        if (c == '`')
            c = '\'';
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

std::string status_text(const CellOutcome &outcome)
{
    if (outcome.status != CellStatus::failed)
        return status_name(outcome.status);
    return "failed: " + escaped(outcome.failure->reason);
}

} // namespace

std::string markdown_table(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    Varying varying = varying_axes(results.cells);
    std::string header = "| Runtime |";
    std::string rule = "| --- |";
    if (varying.driver) {
        header += " Driver |";
        rule += " --- |";
    }
    if (varying.size) {
        header += " Size |";
        rule += " --- |";
    }
    header += " Depth |";
    rule += " ---: |";
    if (varying.flags) {
        header += " Flags |";
        rule += " --- |";
    }
    header += " Sprites | Median fps | Min | Max | MAD % | IQR | Runs | Outliers | Surface granted | Status |";
    rule += " ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- |";

    std::string table = header + "\n" + rule + "\n";
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const Cell &cell = results.cells[i];
        const CellOutcome &outcome = outcomes[i];
        const RunSummary &summary = outcome.summary;
        std::string row = "| " + escaped(cell.runtime) + " |";
        if (varying.driver)
            row += " " + escaped(cell.driver) + " |";
        if (varying.size)
            row += fmt::format(" {}x{} |", cell.width, cell.height);
        row += fmt::format(" {} |", cell.depth);
        if (varying.flags)
            row += " " + flag_set_name(cell.flags) + " |";
        row += fmt::format(" {} |", cell.sprites);
        if (summary.count > 0) {
            double mad_percent = summary.median > 0.0 ? 100.0 * summary.median_absolute_deviation / summary.median : 0.0;
            int outliers = 0;
            for (bool outlier : summary.outliers)
                outliers += outlier ? 1 : 0;
            row += fmt::format(" {:.1f} | {:.1f} | {:.1f} | {:.1f} | {:.1f} | {} | {} |", summary.median,
                               summary.minimum, summary.maximum, mad_percent, summary.interquartile_range,
                               summary.count, outliers);
        } else {
            row += " – | – | – | – | – | 0 | 0 |";
        }
        std::string surface = outcome.has_surface ? describe_surface(outcome.surface) : "–";
        if (outcome.surface_varied)
            surface += " (varied)";
        row += " " + surface + " | " + status_text(outcome) + " |";
        table += row + "\n";
    }
    return table;
}

namespace {

/*
 * The frame-time table: one row per cell with frame times, named by its
 * key, the figures over all its measured runs.
 */
std::string frame_time_table(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    std::string table = "| Cell | Frames | p50 ms | p90 ms | p99 ms | p99.9 ms | Max ms | 1 % low fps | "
                        "0.1 % low fps | Stutters |\n"
                        "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n";
    bool any = false;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        if (!outcomes[i].has_frame_times)
            continue;
        any = true;
        const FrameTimeSummary &times = outcomes[i].frame_times;
        table += fmt::format("| {} | {} | {:.3f} | {:.3f} | {:.3f} | {:.3f} | {:.3f} | {:.1f} | {:.1f} | {} |\n",
                             escaped(cell_key(results.cells[i])), times.frames, times.p50_ms, times.p90_ms,
                             times.p99_ms, times.p999_ms, times.max_ms, times.low_1pct_fps, times.low_01pct_fps,
                             times.stutters);
    }
    return any ? table : "";
}

} // namespace

std::string markdown_document(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    const nlohmann::json &context = results.context;
    std::string document = "# spritebench sweep\n\n";
    document += fmt::format("- Machine: {}, {} cores, {}\n", context.value("cpu_model", "?"),
                            context.value("cores", 0), context.value("kernel", "?"));
    for (const nlohmann::json &runtime : context.value("runtimes", nlohmann::json::array()))
        document += fmt::format("- Runtime {}: SDL {} ({})\n", runtime.value("name", "?"),
                                runtime.value("version", "?"), runtime.value("library", "?"));
    for (const nlohmann::json &driver : context.value("video_drivers", nlohmann::json::array())) {
        std::string display = driver.value("display", "");
        document += fmt::format("- Video driver {}{}\n", driver.value("name", "?"),
                                display.empty() ? "" : " on display " + display);
    }
    document += fmt::format("- {} measured runs of {} s per cell after {} warm-up(s); order {}\n",
                            context.value("runs", 0), context.value("run_seconds", 0.0),
                            context.value("warmups", 0),
                            context.value("sequential", false) ? "sequential"
                                                                : fmt::format("interleaved, seed {}", results.seed));
    std::string command;
    for (const nlohmann::json &word : context.value("command_line", nlohmann::json::array()))
        command += (command.empty() ? "" : " ") + word.get<std::string>();
    document += "- Command: `" + escaped(command) + "`\n";
    if (results.interrupted)
        document += "- The sweep was interrupted: the figures are what was measured until then.\n";
    document += "\nMAD % is the median absolute deviation as a share of the median; an outlier is a run "
                "more than three interquartile ranges beyond the quartiles. No run is dropped.\n\n";
    document += markdown_table(results, outcomes);

    if (results.placement_seed)
        document += fmt::format("\nEvery run started its sprites from placement seed {}.\n", *results.placement_seed);
    std::string frame_times = frame_time_table(results, outcomes);
    if (!frame_times.empty())
        document += "\n## Frame times\n\n"
                    "Over all measured runs of a cell, pooled. Percentiles interpolate between frames; the "
                    "1 % low is the frame rate over the slowest 1 % of frames (their count over their total "
                    "time, as CapFrameX reports it), the 0.1 % low likewise; a stutter is a frame longer than "
                    "twice its own run's median, counted over all runs.\n\n" +
                    frame_times;

    std::string failures;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const RunResult *failure = outcomes[i].failure;
        if (!failure)
            continue;
        failures += fmt::format("- {}: {}", escaped(cell_key(results.cells[i])), escaped(failure->reason));
        if (!failure->stderr_line.empty())
            failures += fmt::format(": `{}`", escaped(failure->stderr_line));
        failures += "\n";
    }
    if (!failures.empty())
        document += "\n## Failed cells\n\n" + failures;
    return document;
}

} // namespace sweep
