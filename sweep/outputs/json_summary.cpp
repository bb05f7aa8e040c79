// Writing and reading the JSON summary of a sweep.
#include "sweep/outputs/json_summary.h"

#include <cmath>
#include <stdexcept>

#include "sweep/cli/values.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/text.h"

namespace sweep {

const char *const summary_schema = "spritebench-sweep-summary";
// 2 added the frame times of cells and the placement seed; 1 is read too.
const int summary_schema_version = 2;

namespace {

nlohmann::json surface_json(const SurfaceReport &surface)
{
    return {
        {"screen_depth", surface.screen_depth},
        {"screen_memory", surface.screen_in_video_memory ? "video" : "system"},
        {"double_buffered", surface.double_buffered},
        {"sprite_memory", surface.sprite_in_video_memory ? "video" : "system"},
        {"hardware_blit", surface.hardware_blit},
        {"rle_blit", surface.rle_blit},
    };
}

nlohmann::json failure_json(const RunResult &failure)
{
    return {
        {"reason", failure.reason},
        {"exit_status", failure.exit_status >= 0 ? nlohmann::json(failure.exit_status) : nlohmann::json()},
        {"signal", failure.signal},
        {"timed_out", failure.timed_out},
        {"stderr", failure.stderr_line},
    };
}

void add_frame_times(nlohmann::json *entry, const CellOutcome &outcome)
{
    const FrameTimeSummary &times = outcome.frame_times;
    (*entry)["frame_times"] = {
        {"frames", times.frames},
        {"p50_ms", times.p50_ms},
        {"p90_ms", times.p90_ms},
        {"p99_ms", times.p99_ms},
        {"p999_ms", times.p999_ms},
        {"max_ms", times.max_ms},
        {"low_1pct_fps", times.low_1pct_fps},
        {"low_01pct_fps", times.low_01pct_fps},
        {"stutters", times.stutters},
    };
    (*entry)["frame_time_trace"] = {{"run", outcome.trace_run}, {"ms", outcome.frame_time_trace}};
    nlohmann::json curve = nlohmann::json::array();
    for (const auto &point : outcome.frame_time_curve)
        curve.push_back({point.first, point.second});
    (*entry)["frame_time_curve"] = curve;
}

nlohmann::json measures_json(const CountedMeasures &measures)
{
    nlohmann::json out = nlohmann::json::object();
    for (const CountedMeasureRow &row : counted_measure_rows())
        out[row.name] = measures.*row.field;
    return out;
}

/*
 * A counted cell's measures per frame (the median of its runs), each run's,
 * their spread and flag; its profile, the top functions by their own
 * estimated cycles per frame; each library's share; the kept callgrind
 * files, relative to the output directory.
 */
void add_counted(nlohmann::json *entry, const CountedCell &counted, const std::string &output_dir)
{
    nlohmann::json summary = measures_json(counted.median);
    summary["frames"] = counted.frames;
    nlohmann::json runs = nlohmann::json::array();
    for (const CountedMeasures &measures : counted.each)
        runs.push_back(measures_json(measures));
    summary["runs"] = runs;
    summary["spread_percent"] = counted.spread_percent;
    summary["flagged"] = counted.flagged;
    nlohmann::json files = nlohmann::json::array();
    for (const std::string &file : counted.files) {
        std::string relative = file;
        if (!output_dir.empty() && file.rfind(output_dir + "/", 0) == 0)
            relative = file.substr(output_dir.size() + 1);
        files.push_back(relative);
    }
    summary["files"] = files;
    (*entry)["counted"] = summary;
    nlohmann::json profile = nlohmann::json::array();
    for (const FunctionCost &function : counted.profile)
        profile.push_back({{"function", function.function},
                           {"library", function.library},
                           {"self", function.self},
                           {"inclusive", function.inclusive}});
    (*entry)["profile"] = profile;
    nlohmann::json libraries = nlohmann::json::array();
    for (const LibraryCost &library : counted.libraries)
        libraries.push_back({{"library", library.library}, {"self", library.self}});
    (*entry)["profile_libraries"] = libraries;
}

nlohmann::json cell_json(int number, const Cell &cell, const CellOutcome &outcome, const std::string &benchmark,
                         const std::string &output_dir)
{
    const RunSummary &summary = outcome.summary;
    nlohmann::json outliers = nlohmann::json::array();
    for (size_t i = 0; i < summary.outliers.size(); ++i) {
        if (summary.outliers[i])
            outliers.push_back(i);
    }
    nlohmann::json entry = {
        {"cell", number},
        {"key", cell_key(cell)},
        {"benchmark", benchmark},
        {"runtime", cell.runtime},
        {"driver", cell.driver},
        {"width", cell.width},
        {"height", cell.height},
        {"depth", cell.depth},
        {"flags", flag_set_name(cell.flags)},
        {"sprites", cell.sprites},
        {"status", status_name(outcome.status)},
        {"planned_runs", outcome.planned_runs},
        {"runs", outcome.rates},
        {"rounds", outcome.rounds},
        {"outliers", outliers},
        {"surface", outcome.has_surface ? surface_json(outcome.surface) : nlohmann::json()},
        {"surface_varied", outcome.surface_varied},
        {"failure", outcome.failure ? failure_json(*outcome.failure) : nlohmann::json()},
    };
    if (summary.count > 0) {
        entry["median"] = summary.median;
        entry["min"] = summary.minimum;
        entry["max"] = summary.maximum;
        entry["q1"] = summary.lower_quartile;
        entry["q3"] = summary.upper_quartile;
        entry["iqr"] = summary.interquartile_range;
        entry["mad"] = summary.median_absolute_deviation;
        entry["mad_percent"] = summary.median > 0.0 ? 100.0 * summary.median_absolute_deviation / summary.median
                                                    : 0.0;
    }
    if (outcome.has_frame_times)
        add_frame_times(&entry, outcome);
    if (outcome.has_counted)
        add_counted(&entry, outcome.counted, output_dir);
    return entry;
}

void require(bool condition, const std::string &what)
{
    if (!condition)
        throw std::runtime_error(what);
}

SummaryCell read_cell(const nlohmann::json &entry, bool several_benchmarks)
{
    require(entry.is_object(), "a cell is not an object");
    Cell cell;
    if (several_benchmarks)
        cell.benchmark = entry.at("benchmark").get<std::string>();
    cell.runtime = entry.at("runtime").get<std::string>();
    cell.driver = entry.at("driver").get<std::string>();
    cell.width = entry.at("width").get<int>();
    cell.height = entry.at("height").get<int>();
    cell.depth = entry.at("depth").get<int>();
    std::optional<unsigned> flags = parse_flag_set(entry.at("flags").get<std::string>());
    require(flags.has_value(), "a cell has unknown flags");
    cell.flags = *flags;
    cell.sprites = entry.at("sprites").get<int>();

    SummaryCell read;
    read.cell = cell;
    read.key = cell_key(cell);
    read.status = entry.at("status").get<std::string>();
    read.runs = entry.at("runs").get<std::vector<double>>();
    for (double run : read.runs)
        require(std::isfinite(run) && run >= 0.0, "a run's frame rate is not a number of 0 or more");
    if (entry.contains("rounds")) {
        read.rounds = entry.at("rounds").get<std::vector<int>>();
        require(read.rounds.size() == read.runs.size(), "a cell's rounds do not match its runs");
    }
    const nlohmann::json &failure = entry.value("failure", nlohmann::json());
    if (failure.is_object())
        read.failure = failure.value("reason", "");
    if (entry.contains("median") && !entry["median"].is_null())
        read.median = entry["median"].get<double>();
    return read;
}

} // namespace

nlohmann::json summary_json(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    nlohmann::json cells = nlohmann::json::array();
    std::string only_benchmark = results.benchmarks.empty() ? "" : results.benchmarks.front().name;
    for (size_t i = 0; i < results.cells.size(); ++i) {
        const Cell &cell = results.cells[i];
        cells.push_back(cell_json(static_cast<int>(i) + 1, cell, outcomes[i],
                                  cell.benchmark.empty() ? only_benchmark : cell.benchmark, results.output_dir));
    }
    nlohmann::json benchmarks = nlohmann::json::array();
    for (const Benchmark &benchmark : results.benchmarks)
        benchmarks.push_back({{"name", benchmark.name}, {"path", benchmark.path}, {"sha256", benchmark.sha256}});
    return {
        {"schema", summary_schema},   {"schema_version", summary_schema_version},
        {"benchmarks", benchmarks},   {"version", SPRITEBENCH_VERSION},
        {"context", results.context}, {"cells", cells},
    };
}

void write_summary_json(const std::string &path, const nlohmann::json &summary)
{
    write_file_atomically(path, json_text(summary));
}

namespace {

// A summary nests five levels deep; the parser recurses once per level, so
// a hostile file must be stopped before it is parsed.
const int deepest_nesting = 64;

void check_nesting(const std::string &path, const std::string &text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest_nesting)
                throw Error(path + ": not a spritebench-sweep summary (nested more than " +
                            std::to_string(deepest_nesting) + " levels deep)");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

SummaryFile summary_from(const std::string &path, const nlohmann::json &document)
{
    SummaryFile summary;
    int version = document.at("schema_version").get<int>();
    require(version >= 1 && version <= summary_schema_version, "schema version " + std::to_string(version) +
                                                                   " is not one read here (1 to " +
                                                                   std::to_string(summary_schema_version) + ")");
    summary.path = path;
    summary.version = version;
    summary.context = document.value("context", nlohmann::json::object());
    require(summary.context.is_object(), "context is not an object");
    for (const nlohmann::json &entry : document.value("benchmarks", nlohmann::json::array())) {
        require(entry.is_object(), "a benchmark is not an object");
        summary.benchmarks.push_back(
            {entry.at("name").get<std::string>(), entry.value("path", ""), entry.value("sha256", "")});
    }
    require(document.at("cells").is_array(), "cells is not an array");
    for (const nlohmann::json &entry : document.at("cells"))
        summary.cells.push_back(read_cell(entry, summary.benchmarks.size() > 1));
    return summary;
}

} // namespace

SummaryFile read_summary(const std::string &path)
{
    std::string text = read_file(path, largest_summary_bytes);
    check_nesting(path, text);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &failure) {
        throw Error(path + ": not JSON (error at byte " + std::to_string(failure.byte) + ")");
    }
    if (!document.is_object() || document.value("schema", nlohmann::json()) != summary_schema)
        throw Error(path + ": not a spritebench-sweep summary");
    try {
        return summary_from(path, document);
    } catch (const nlohmann::json::exception &failure) {
        throw Error(path + ": malformed summary: " + failure.what());
    } catch (const std::runtime_error &failure) {
        throw Error(path + ": malformed summary: " + failure.what());
    }
}

} // namespace sweep
