// Writing every run of a sweep as a CSV row.
#include "sweep/outputs/csv_output.h"

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/render/csv_field.h"
#include "sweep/run/runner.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// One column: its header and a run's field, already CSV text.
struct Column {
    // Joined into the first line as it stands, without csv_field, so a header must need no
    // quoting.
    std::string header;
    std::function<std::string(const RunRecord &, const Cell &)> field;
};

// A run without this measure gives an empty field, which keeps the later columns in place and
// cannot be mistaken for a measured 0.
std::string measure_field(const Measure &measure, const RunRecord &run)
{
    std::optional<double> value = run_value(measure, run);
    return value ? measure_text(*value, measure.csv_decimals) : "";
}

// An axis that is named only when there are several may have no text in the cell; only then stands
// in for it. The text is split into the axis's fields before quoting, since one axis can fill
// several columns and part picks one of them.
std::string axis_field(const Axis &row, const Cell &cell, size_t part, const std::string &only)
{
    std::string text = row.text(cell);
    if (row.named_when_several && text.empty())
        text = only;
    return csv_field(field_texts(row, text)[part]);
}

/*
 * The columns, in the order the first sweeps wrote them (the axes of every
 * cell, the run, the benchmark, the frame times), then every later measure
 * of the table and every later axis.
 */
std::vector<Column> columns_of(const SweepResults &results)
{
    // One fallback name per axis, looked up by the axis's index. Only the benchmark and image
    // entries are filled, each from the first of its list.
    std::vector<std::string> only(axes().size());
    if (!results.benchmarks.empty())
        only[axis(AxisId::benchmark).index] = results.benchmarks.front().name;
    if (!results.images.empty())
        only[axis(AxisId::image).index] = results.images.front().name;
    std::vector<Column> columns;
    // Cell, run and order count from 0 in memory and from 1 in the file, so results.cells[0] is
    // written as cell 1.
    columns.push_back({"cell", [](const RunRecord &run, const Cell &) { return std::to_string(run.cell + 1); }});
    // Each field function keeps a reference to the axis but its own copy of part and of the
    // fallback name, so the axis must outlive the columns.
    auto add_axis = [&](const Axis &row) {
        for (size_t part = 0; part < row.fields.size(); ++part)
            columns.push_back(
                {row.fields[part].key, [&row, part, value = only[row.index]](const RunRecord &, const Cell &cell) {
                     return axis_field(row, cell, part, value);
                 }});
    };
    // Only the axes that are always named go here. The benchmark and the other axes named when
    // several are added further down.
    for (const Axis &row : axes()) {
        if (!row.named_when_several)
            add_axis(row);
    }
    std::string seed = std::to_string(results.seed);
    columns.insert(columns.end(),
                   {
                       {"phase",
                        [](const RunRecord &run, const Cell &) { return run.warmup ? "warmup" : "measured"; }},
                       {"run", [](const RunRecord &run, const Cell &) { return std::to_string(run.index + 1); }},
                       {"order", [](const RunRecord &run, const Cell &) { return std::to_string(run.order + 1); }},
                       {"seed", [seed](const RunRecord &, const Cell &) { return seed; }},
                   });
    for (const Measure *measure : measures_in(MeasureGroup::frame_rate))
        columns.push_back({measure->name, [measure](const RunRecord &run, const Cell &) {
                               return measure_field(*measure, run);
                           }});
    columns.insert(
        columns.end(),
        {
            {"status", [](const RunRecord &run, const Cell &) { return outcome_name(run.result.outcome); }},
            {"exit_status",
             [](const RunRecord &run, const Cell &) {
                 // A negative exit status is written as an empty field, while 0 is still written
                 // as 0.
                 return run.result.exit_status >= 0 ? std::to_string(run.result.exit_status) : "";
             }},
            {"signal", [](const RunRecord &run, const Cell &) { return std::to_string(run.result.signal); }},
            {"timed_out", [](const RunRecord &run, const Cell &) { return run.result.timed_out ? "1" : "0"; }},
            {"started", [](const RunRecord &run, const Cell &) { return run.result.started_at; }},
            {"elapsed_s",
             [](const RunRecord &run, const Cell &) { return fmt::format("{:.3f}", run.result.elapsed_seconds); }},
            {"reason", [](const RunRecord &run, const Cell &) { return csv_field(run.result.reason); }},
            {"stderr", [](const RunRecord &run, const Cell &) { return csv_field(run.result.stderr_line); }},
        });
    // The benchmark has its own place here, so the last loop leaves it out; otherwise its columns
    // would appear twice.
    add_axis(axis(AxisId::benchmark));
    std::string placement_seed = results.placement_seed ? std::to_string(*results.placement_seed) : "";
    columns.push_back(
        {"placement_seed", [placement_seed](const RunRecord &, const Cell &) { return placement_seed; }});
    // The frame rate measures already have their columns before the status, so this loop takes the
    // other groups.
    for (const Measure &measure : measures()) {
        if (measure.group != MeasureGroup::frame_rate)
            columns.push_back({measure.name, [&measure](const RunRecord &run, const Cell &) {
                                   return measure_field(measure, run);
                               }});
    }
    for (const Axis &row : axes()) {
        if (row.named_when_several && row.id != AxisId::benchmark)
            add_axis(row);
    }
    return columns;
}

std::string row_of(const std::vector<Column> &columns, const SweepResults &results, const RunRecord &run)
{
    const Cell &cell = results.cells[static_cast<size_t>(run.cell)];
    std::string text;
    // The comma goes before each field but the first, and the row ends with its newline, so an
    // appended row starts on a line of its own.
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? "," : "") + columns[i].field(run, cell);
    return text + "\n";
}

} // namespace

std::string runs_csv(const SweepResults &results)
{
    // The columns are built once and give both the header and the rows, so the two cannot differ
    // in number or order.
    std::vector<Column> columns = columns_of(results);
    std::string text;
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? "," : "") + columns[i].header;
    text += "\n";
    for (const RunRecord &run : results.runs)
        text += row_of(columns, results, run);
    return text;
}

void append_runs_csv_row(const std::string &path, const SweepResults &results, size_t run)
{
    // The row fits the header only while results gives the same columns as when the file was
    // begun. If appending fails, the whole file is written from results.runs, which must already
    // hold this run; at() throws for an index beyond it.
    if (!append_to_file(path, row_of(columns_of(results), results, results.runs.at(run))))
        write_runs_csv(path, results);
}

void write_runs_csv(const std::string &path, const SweepResults &results)
{
    write_file_atomically(path, runs_csv(results));
}

} // namespace sweep
