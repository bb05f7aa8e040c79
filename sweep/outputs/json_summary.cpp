// Writing the JSON summary of a sweep.
#include "sweep/outputs/json_summary.h"

#include "sweep/cli/axes.h"
#include "sweep/files.h"
#include "sweep/results/measures.h"
#include "sweep/text.h"

namespace sweep {

// Turns the results of a sweep into one nlohmann::json object and writes it to disk. summary_json
// pairs results.cells with outcomes by index and has cell_json build each entry, which in turn
// calls the helpers for surface, failure, axes, frame times and usage. What a cell lacks shows in
// two ways: its surface and failure become null, while its run statistics and frame-time keys are
// left out. The schema name and version go into the top-level object beside the cells.
// write_summary_json is a separate last step that takes the finished object.
const char *const summary_schema = "spritebench-sweep-summary";
// 3 added images as an axis (each cell's image, the list of images) and the
// resource usage of each run; 2 the frame times of cells and the placement
// seed. 1 and 2 are read too.
const int summary_schema_version = 3;

namespace {

nlohmann::json surface_json(const SurfaceReport &surface)
{
    // Each inner pair starts with a string, so nlohmann::json makes an object of this list, not an
    // array of arrays.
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
    // A negative exit_status means there is none to report and becomes null, which keeps it apart
    // from a real status of 0.
    return {
        {"reason", failure.reason},
        {"exit_status", failure.exit_status >= 0 ? nlohmann::json(failure.exit_status) : nlohmann::json()},
        {"signal", failure.signal},
        {"timed_out", failure.timed_out},
        {"stderr", failure.stderr_line},
    };
}

void add_frame_times(nlohmann::json *entry, const CellOutcome &outcome, const std::string &chosen)
{
    nlohmann::json times = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        // The dereference needs a value for each measure of this group, so the function may be
        // called only for outcomes with has_frame_times set, as cell_json does.
        double value = *cell_value(*measure, outcome);
        // A measure without decimals is cast to an integer, so that 12.0 is written as 12; the
        // cast drops any fraction.
        times[measure->name] = measure->csv_decimals == 0 ? nlohmann::json(static_cast<std::uint64_t>(value))
                                                          : nlohmann::json(value);
    }
    (*entry)["frame_times"] = times;
    // The run the trace shows, counted from 1 as runs.csv counts; null
    // when the run asked for did not complete.
    (*entry)["frame_time_trace"] = {{"run",
                                     outcome.trace_run > 0 ? nlohmann::json(outcome.trace_run) : nlohmann::json()},
                                    {"chosen", chosen},
                                    {"fps", outcome.trace_rate},
                                    {"ms", outcome.frame_time_trace}};
    // Starting from array() keeps an empty curve as [] where a default-constructed value would be
    // null. Each point becomes an inner array of two values.
    nlohmann::json curve = nlohmann::json::array();
    for (const auto &point : outcome.frame_time_curve)
        curve.push_back({point.first, point.second});
    (*entry)["frame_time_curve"] = curve;
}

// The cell's axes under their keys; an axis named only when several is
// written with its one value (only) where the cell leaves it out.
void add_axes(nlohmann::json *entry, const Cell &cell, const std::vector<std::string> &only)
{
    for (const Axis &row : axes()) {
        std::string text = row.text(cell);
        // In a sweep of one benchmark, for example, the cell's text for that axis can be empty,
        // and the name then comes from only, indexed by the axis id.
        if (row.named_when_several && text.empty())
            text = only[static_cast<size_t>(row.id)];
        // One axis may fill several keys, so field_texts must return at least one part for each of
        // row.fields. A whole_number part has to begin with a number, because std::stoi throws
        // otherwise.
        std::vector<std::string> parts = field_texts(row, text);
        for (size_t i = 0; i < row.fields.size(); ++i)
            (*entry)[row.fields[i].key] = row.fields[i].whole_number ? nlohmann::json(std::stoi(parts[i]))
                                                                     : nlohmann::json(parts[i]);
    }
}

// Each resource-usage measure's per-run values (in the order of runs) and
// their median.
void add_usage(nlohmann::json *entry, const CellOutcome &outcome)
{
    nlohmann::json usage = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::usage)) {
        // A measure the cell lacks still gets its key, with an empty runs array and a null median,
        // so the usage object has the same keys for each cell.
        auto found = outcome.measures.find(measure->name);
        std::vector<double> runs = found == outcome.measures.end() ? std::vector<double>{} : found->second;
        std::optional<double> median = cell_value(*measure, outcome);
        usage[measure->name] = {{"runs", runs}, {"median", median ? nlohmann::json(*median) : nlohmann::json()}};
    }
    (*entry)["usage"] = usage;
}

nlohmann::json cell_json(int number, const Cell &cell, const CellOutcome &outcome,
                         const std::vector<std::string> &only, const std::string &trace)
{
    const RunSummary &summary = outcome.summary;
    nlohmann::json outliers = nlohmann::json::array();
    for (size_t i = 0; i < summary.outliers.size(); ++i) {
        // Outliers are written as positions counted from 0, unlike the cell number: a flag on the
        // third entry gives 2.
        if (summary.outliers[i])
            outliers.push_back(i);
    }
    nlohmann::json entry = {
        {"cell", number},
        {"key", cell_key(cell)},
        {"status", status_name(outcome.status)},
        {"planned_runs", outcome.planned_runs},
        {"runs", outcome.rates},
        {"rounds", outcome.rounds},
        {"outliers", outliers},
        {"surface", outcome.has_surface ? surface_json(outcome.surface) : nlohmann::json()},
        {"surface_varied", outcome.surface_varied},
        {"failure", outcome.failure ? failure_json(*outcome.failure) : nlohmann::json()},
    };
    add_axes(&entry, cell, only);
    // Without a completed run to summarise, the statistics are left out, so that zeros cannot be
    // taken for measurements.
    if (summary.count > 0) {
        entry["median"] = summary.median;
        entry["min"] = summary.minimum;
        entry["max"] = summary.maximum;
        entry["q1"] = summary.lower_quartile;
        entry["q3"] = summary.upper_quartile;
        entry["iqr"] = summary.interquartile_range;
        entry["mad"] = summary.median_absolute_deviation;
        // The test avoids dividing by a zero median. A deviation of 3 around a median of 200 gives
        // 1.5.
        entry["mad_percent"] = summary.median > 0.0 ? 100.0 * summary.median_absolute_deviation / summary.median
                                                    : 0.0;
    }
    if (outcome.has_frame_times)
        add_frame_times(&entry, outcome, trace);
    add_usage(&entry, outcome);
    return entry;
}

} // namespace

nlohmann::json summary_json(const SweepResults &results, const std::vector<CellOutcome> &outcomes)
{
    nlohmann::json cells = nlohmann::json::array();
    // One slot per axis, indexed by AxisId. Only the benchmark and image slots are filled; the
    // others stay empty strings.
    std::vector<std::string> only(axis_count);
    if (!results.benchmarks.empty())
        only[static_cast<size_t>(AxisId::benchmark)] = results.benchmarks.front().name;
    if (!results.images.empty())
        only[static_cast<size_t>(AxisId::image)] = results.images.front().name;
    // outcomes must hold an entry for each cell, in the same order, since both are read with one
    // index. Cell numbers start at 1.
    for (size_t i = 0; i < results.cells.size(); ++i)
        cells.push_back(cell_json(static_cast<int>(i) + 1, results.cells[i], outcomes[i], only,
                                  trace_choice_text(results.trace)));
    auto files = [](const std::vector<Benchmark> &list) {
        nlohmann::json out = nlohmann::json::array();
        for (const Benchmark &file : list)
            out.push_back({{"name", file.name}, {"path", file.path}, {"sha256", file.sha256}});
        return out;
    };
    // nlohmann::json sorts object keys by default, so the order here does not set the order in the
    // file.
    return {
        {"schema", summary_schema},
        {"schema_version", summary_schema_version},
        {"benchmarks", files(results.benchmarks)},
        {"images", files(results.images)},
        {"version", SPRITEBENCH_VERSION},
        {"context", results.context},
        {"cells", cells},
    };
}

void write_summary_json(const std::string &path, const nlohmann::json &summary)
{
    write_file_atomically(path, json_text(summary));
}

} // namespace sweep
