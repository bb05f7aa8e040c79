// Writing the model of a sweep as summary.json (summary/reader.*
// reads it back).
#include "sweep/summary/writer.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/summary/schema.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

nlohmann::json text_or_null(const std::string &text)
{
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

// Whether a field holds its unset value: 0, empty, absent.
template <typename T> bool is_unset(const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        return false;
    else if constexpr (std::is_arithmetic_v<T>)
        return value == 0;
    else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>)
        return !value;
    else
        return value.empty();
}

template <typename T> nlohmann::json field_json(const T &value)
{
    if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>)
        return value ? nlohmann::json(*value) : nlohmann::json();
    else
        return nlohmann::json(value);
}

nlohmann::json context_json(const SweepContext &context)
{
    nlohmann::json out = nlohmann::json::object();
    // The table's members reach into a context they could change: they are
    // given a copy.
    SweepContext copy = context;
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                const auto &value = member.in_context(copy);
                if (field.unset == Unset::written || !is_unset(value))
                    out[field.key] = field_json(value);
                else if (field.unset == Unset::null)
                    out[field.key] = nlohmann::json();
            },
            field.member);
    if (context.until)
        out["until"] = {{"percent", context.until->percent},
                        {"looks", context.until->looks},
                        {"rounds", context.until->rounds},
                        {"confidence", context.until->confidence}};
    nlohmann::json runtimes = nlohmann::json::array();
    for (const RuntimeFacts &runtime : context.runtimes)
        runtimes.push_back({{"name", runtime.name},
                            {"dir", runtime.dir},
                            {"library", runtime.library},
                            {"version", runtime.version}});
    out["runtimes"] = runtimes;
    nlohmann::json drivers = nlohmann::json::array();
    for (const DriverFacts &driver : context.video_drivers) {
        nlohmann::json entry = {{"name", driver.name},
                                {"sdl_driver", driver.sdl_driver},
                                {"display", driver.display}};
        if (driver.name == "xvfb")
            entry["xvfb_screen"] = driver.xvfb_screen;
        drivers.push_back(entry);
    }
    out["video_drivers"] = drivers;
    for (const Axis &row : axes()) {
        if (!row.context_key)
            continue;
        nlohmann::json values = nlohmann::json::array();
        for (const auto &[key, given] : context.axis_values) {
            if (key != row.context_key)
                continue;
            for (const std::string &value : given)
                values.push_back(row.numeric ? nlohmann::json(std::stoi(value)) : nlohmann::json(value));
        }
        out[row.context_key] = values;
    }
    // Only where --env gave some, as summaries before it have none.
    if (!context.environment.empty()) {
        nlohmann::json environment = nlohmann::json::object();
        for (const auto &[name, value] : context.environment)
            environment[name] = value;
        out["environment"] = environment;
    }
    out["shard"] = {{"index", context.shard_index}, {"count", context.shard_count}};
    out["counted"] = nlohmann::json();
    if (context.counted) {
        const CountedFacts &counted = *context.counted;
        out["counted"] = {
            {"tool", "callgrind"},
            {"warmup_frames", counted.warmup_frames},
            {"frames", counted.frames},
            {"jobs", counted.jobs},
            {"cache", {{"I1", counted.i1}, {"D1", counted.d1}, {"LL", counted.ll}}},
            {"virtual_fps", counted.virtual_fps > 0 ? nlohmann::json(counted.virtual_fps) : nlohmann::json()},
            {"clock_start", counted.clock_start > 0 ? nlohmann::json(counted.clock_start) : nlohmann::json()},
            {"threads", counted.threads},
            {"estimated_cycles", "L1 hits + 5 x LL hits + 35 x RAM accesses"},
        };
    }
    if (context.cpus) {
        const CpuFacts &cpus = *context.cpus;
        out["cpus"] = {
            {"requested", text_or_null(cpus.requested)},
            {"pinned", cpus.pinned},
            {"used", cpus.used},
            {"device_interrupts", cpus.device_interrupts},
            {"load_before", cpus.load_before},
            {"load_after", cpus.load_after},
            {"governors", cpus.governors},
        };
    }
    return out;
}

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

nlohmann::json failure_json(const RunFailure &failure)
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
    nlohmann::json times = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        double value = *cell_value(*measure, outcome);
        times[measure->name] = measure->csv_decimals == 0 ? nlohmann::json(static_cast<std::uint64_t>(value))
                                                          : nlohmann::json(value);
    }
    (*entry)["frame_times"] = times;
    // Each run's own figures, in the order of runs, for compare --measure.
    nlohmann::json per_run = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        auto found = outcome.measures.find(measure->name);
        per_run[measure->name] = found == outcome.measures.end() ? std::vector<double>{} : found->second;
    }
    (*entry)["frame_times_runs"] = per_run;
    // The run the trace shows, counted from 1 as runs.csv counts; null
    // when the run asked for did not complete.
    (*entry)["frame_time_trace"] = {{"run",
                                     outcome.trace_run > 0 ? nlohmann::json(outcome.trace_run) : nlohmann::json()},
                                    {"chosen", outcome.trace_chosen},
                                    {frame_rate_measure().name, outcome.trace_rate},
                                    {"ms", outcome.frame_time_trace}};
    nlohmann::json curve = nlohmann::json::array();
    for (const auto &point : outcome.frame_time_curve)
        curve.push_back({point.first, point.second});
    (*entry)["frame_time_curve"] = curve;
}

// Each resource-usage measure's per-run values (in the order of runs) and
// their median.
void add_usage(nlohmann::json *entry, const CellOutcome &outcome)
{
    nlohmann::json usage = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::usage)) {
        auto found = outcome.measures.find(measure->name);
        std::vector<double> runs = found == outcome.measures.end() ? std::vector<double>{} : found->second;
        std::optional<double> median = cell_value(*measure, outcome);
        usage[measure->name] = {{"runs", runs}, {"median", median ? nlohmann::json(*median) : nlohmann::json()}};
    }
    (*entry)["usage"] = usage;
}

// The cell's axes under their keys; an axis named only when several is
// written with its one value (only) where the cell leaves it out.
void add_axes(nlohmann::json *entry, const Cell &cell, const std::vector<std::string> &only)
{
    for (const Axis &row : axes()) {
        std::string text = row.text(cell);
        if (row.named_when_several && text.empty())
            text = only[static_cast<size_t>(row.id)];
        std::vector<std::string> parts = field_texts(row, text);
        for (size_t i = 0; i < row.fields.size(); ++i)
            (*entry)[row.fields[i].key] = row.fields[i].whole_number ? nlohmann::json(std::stoi(parts[i]))
                                                                     : nlohmann::json(parts[i]);
    }
}

nlohmann::json measures_json(const CountedMeasures &measures)
{
    nlohmann::json out = nlohmann::json::object();
    for (const Measure *row : measures_in(MeasureGroup::counted))
        out[row->name] = measures.*row->counted_field;
    return out;
}

/*
 * A counted cell's measures per frame (the median of its runs), each run's,
 * their spread and flag; its profile, the top functions by their own
 * estimated cycles per frame; each library's share; the SDL functions the
 * program calls; the kept callgrind files, relative to the output directory.
 */
void add_counted(nlohmann::json *entry, const CountedCell &counted)
{
    nlohmann::json summary = measures_json(counted.median);
    summary["frames"] = counted.frames;
    nlohmann::json runs = nlohmann::json::array();
    for (const CountedMeasures &measures : counted.each)
        runs.push_back(measures_json(measures));
    summary["runs"] = runs;
    summary["spread_percent"] = counted.spread_percent;
    summary["flagged"] = counted.flagged;
    summary["files"] = counted.files;
    summary["program"] = counted.program.empty() ? nlohmann::json() : nlohmann::json(counted.program);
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
    nlohmann::json sdl_calls = nlohmann::json::array();
    for (const SdlCallCost &call : counted.sdl_calls)
        sdl_calls.push_back({{"function", call.function},
                             {"library", call.library},
                             {"calls", call.calls},
                             {"inclusive", call.inclusive}});
    (*entry)["sdl_calls"] = sdl_calls;
}

/*
 * A cell's runs and their statistics are of its measure: the frame rate of
 * a timed sweep, the counted lead measure of a counted one, whose virtual
 * frame rates go under "virtual_fps" (version 4 on).
 */
nlohmann::json cell_json(int number, const CellOutcome &outcome, const std::vector<std::string> &only,
                         bool counted_sweep)
{
    std::vector<double> values = counted_sweep ? counted_lead_runs(outcome.counted) : frame_rates(outcome);
    const RunSummary summary = counted_sweep ? summarize_runs(values) : outcome.summary;
    nlohmann::json outliers = nlohmann::json::array();
    for (size_t i = 0; i < summary.outliers.size(); ++i) {
        if (summary.outliers[i])
            outliers.push_back(i);
    }
    nlohmann::json entry = {
        {"cell", number},
        {"key", cell_key(outcome.cell)},
        {"status", status_name(outcome.status)},
        {"planned_runs", outcome.planned_runs},
        {"measure", lead_measure(counted_sweep).name},
        {"runs", values},
        {"rounds", outcome.rounds},
        {"outliers", outliers},
        {"surface", outcome.has_surface ? surface_json(outcome.surface) : nlohmann::json()},
        {"surface_varied", outcome.surface_varied},
        {"failure", outcome.failure ? failure_json(*outcome.failure) : nlohmann::json()},
    };
    if (counted_sweep)
        entry["virtual_fps"] = frame_rates(outcome);
    add_axes(&entry, outcome.cell, only);
    if (summary.count > 0) {
        entry["median"] = summary.median;
        entry["min"] = summary.minimum;
        entry["max"] = summary.maximum;
        entry["q1"] = summary.lower_quartile;
        entry["q3"] = summary.upper_quartile;
        entry["iqr"] = summary.interquartile_range;
        entry["mad"] = summary.median_absolute_deviation;
        entry["mad_percent"] = mad_percent(summary);
    }
    if (outcome.has_frame_times)
        add_frame_times(&entry, outcome);
    add_usage(&entry, outcome);
    entry["native_events"] = outcome.native_events;
    entry["native_absent"] = outcome.native_absent;
    if (outcome.has_counted)
        add_counted(&entry, outcome.counted);
    return entry;
}

// A program's entry also says how it ran: its arguments and the directory
// it ran in (null: the run directory).
nlohmann::json files_json(const std::vector<Benchmark> &files)
{
    nlohmann::json out = nlohmann::json::array();
    for (const Benchmark &file : files) {
        nlohmann::json entry = {{"name", file.name}, {"path", file.path}, {"sha256", file.sha256}};
        if (file.program)
            entry["program"] = {{"arguments", file.arguments}, {"directory", text_or_null(file.directory)}};
        out.push_back(entry);
    }
    return out;
}

} // namespace

std::string summary_text(const SweepSummary &summary)
{
    nlohmann::json cells = nlohmann::json::array();
    std::vector<std::string> only(axis_count);
    if (!summary.benchmarks.empty())
        only[static_cast<size_t>(AxisId::benchmark)] = summary.benchmarks.front().name;
    if (!summary.images.empty())
        only[static_cast<size_t>(AxisId::image)] = summary.images.front().name;
    for (size_t i = 0; i < summary.cells.size(); ++i)
        cells.push_back(
            cell_json(static_cast<int>(i) + 1, summary.cells[i], only, summary.context.counted.has_value()));
    nlohmann::json document = {
        {"schema", summary_schema},
        {"schema_version", summary_schema_version},
        {"benchmarks", files_json(summary.benchmarks)},
        {"images", files_json(summary.images)},
        {"version", summary.version},
        {"context", context_json(summary.context)},
        {"cells", cells},
    };
    return json_text(document);
}

} // namespace sweep
