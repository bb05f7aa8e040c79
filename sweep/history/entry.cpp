// Turning a summary into an entry of the history: the cells' measures
// through the sweep's summary reader, the machine and start from its context.
#include "sweep/history/entry.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "sweep/judging/judging.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/context.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/digest.h"
#include "sweep/summary/reader.h"

namespace sweep {

const char *const ratio_measure = "fps_ratio";

const char *measure_kind(const MeasureValue &measure)
{
    return measure.counted ? "counted" : measure.paired ? "paired" : "wall-clock";
}

std::string summary_path_of(const std::string &argument)
{
    if (file_problem(argument) == "is a directory")
        return argument + (argument.empty() || argument.back() == '/' ? "" : "/") + "summary.json";
    return argument;
}

void median_interval(const std::vector<double> &runs, double *low, double *high)
{
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    if (n == 0) {
        *low = *high = 0.0;
        return;
    }
    // The largest k with P(Binomial(n, 1/2) < k) <= 2.5 %: then the k-th
    // smallest and the k-th largest run hold the median 95 % of the time.
    double below = std::pow(0.5, static_cast<double>(n)); // P(B = 0)
    double cumulative = below;
    size_t k = 0;
    while (cumulative <= 0.025 && k + 1 < n) {
        ++k;
        below *= static_cast<double>(n - k + 1) / static_cast<double>(k);
        cumulative += below;
    }
    size_t index = k == 0 ? 0 : k - 1;
    *low = sorted[index];
    *high = sorted[n - 1 - index];
}

namespace {

// Every measure of the table that the cell has: its cell value, and the
// interval of the median of the runs' values where the cell keeps them
// (pooled frame-time figures have no runs of their own: their interval is
// the value alone). A counted cell keeps its counted measures alone (its
// frame rate is valgrind's), each with the range of its runs.
void add_measures(const CellOutcome &cell, CellValues *values)
{
    bool counted_cell = false;
    for (const Measure &measure : measures())
        counted_cell = counted_cell || (measure.group == MeasureGroup::counted && cell_value(measure, cell));
    for (const Measure &measure : measures()) {
        bool counted = measure.group == MeasureGroup::counted;
        std::optional<double> value = cell_value(measure, cell);
        if (!value || counted != counted_cell)
            continue;
        MeasureValue entry;
        entry.name = measure.name;
        entry.unit = measure.unit;
        entry.larger_is_better = measure.larger_is_better;
        entry.counted = counted;
        entry.value = *value;
        const std::vector<double> &of_runs = runs_of(cell, measure);
        if (counted && !of_runs.empty()) {
            auto range = std::minmax_element(of_runs.begin(), of_runs.end());
            entry.low = *range.first;
            entry.high = *range.second;
            entry.runs = static_cast<int>(of_runs.size());
        } else if (measure.summary == CellSummaryKind::median_of_runs && !of_runs.empty()) {
            median_interval(of_runs, &entry.low, &entry.high);
            entry.runs = static_cast<int>(of_runs.size());
        } else {
            entry.low = entry.high = *value;
            entry.runs = static_cast<int>(frame_rates(cell).size());
        }
        values->measures.push_back(entry);
    }
}

// Each other benchmark's cells against the reference's, paired by round.
void add_ratios(const std::string &path, const SummaryFile &summary, const std::string &reference,
                SweepEntry *entry)
{
    bool listed = false;
    for (const Benchmark &benchmark : summary.benchmarks)
        listed = listed || benchmark.name == reference;
    if (!listed || summary.benchmarks.size() < 2)
        throw Error(path + ": --reference " + reference + " names no benchmark of this sweep beside others");
    const Axis &benchmarks = axis(AxisId::benchmark);
    Comparison settings = judging_within(summary, benchmarks);
    unsigned without_benchmark = axis_bit(AxisId::benchmark);
    for (const ComparedCell &compared : judge_by_axis(path, summary.cells, benchmarks, reference, settings)) {
        if (compared.state != CellState::compared || !compared.has_ratio)
            continue;
        for (size_t i = 0; i < summary.cells.size(); ++i) {
            const Cell &cell = summary.cells[i].cell;
            if (cell.benchmark != compared.candidate ||
                configuration_key(cell, without_benchmark) != compared.configuration)
                continue;
            MeasureValue ratio;
            ratio.name = ratio_measure;
            ratio.unit = "ratio to " + reference;
            ratio.larger_is_better = true;
            ratio.paired = true;
            ratio.value = compared.estimate;
            ratio.low = compared.interval.low;
            ratio.high = compared.interval.high;
            ratio.runs = compared.pairs;
            entry->cells[i].measures.push_back(ratio);
        }
    }
}

} // namespace

SweepEntry entry_from_summary(const std::string &path, const std::string &reference)
{
    return entry_from_text(path, read_file(path, largest_summary_bytes), reference);
}

std::string setup_text(const std::vector<SetupFact> &setup)
{
    nlohmann::json facts = nlohmann::json::array();
    for (const SetupFact &fact : setup)
        facts.push_back({fact.what, fact.value});
    return facts.dump();
}

std::vector<SetupFact> setup_from_text(const std::string &text)
{
    std::vector<SetupFact> setup;
    nlohmann::json facts = nlohmann::json::parse(text, nullptr, false);
    if (!facts.is_array())
        return setup;
    for (const nlohmann::json &fact : facts)
        if (fact.is_array() && fact.size() == 2 && fact[0].is_string() && fact[1].is_string())
            setup.push_back({fact[0].get<std::string>(), fact[1].get<std::string>()});
    return setup;
}

SweepEntry entry_from_text(const std::string &path, const std::string &text, const std::string &reference)
{
    SweepEntry entry;
    entry.source = path;
    entry.summary_text = text;
    SummaryFile summary = summary_from_text(path, entry.summary_text);
    entry.summary_sha256 = sha256_hex(entry.summary_text);
    entry.started = summary.context.started;
    entry.machine = machine_name(summary.context.machine);
    entry.mode = "wall-clock";
    entry.setup = measuring_setup(summary.context);
    entry.benchmarks = summary.benchmarks;
    for (const CellOutcome &cell : summary.cells) {
        CellValues values;
        values.cell = cell_key(cell.cell);
        values.status = status_name(cell.status);
        // A cell names its image where the sweep has several; else it drew the one.
        for (const SpriteImage &image : summary.images)
            if (image.name == cell.cell.image || (cell.cell.image.empty() && summary.images.size() == 1))
                values.image_sha256 = image.sha256;
        add_measures(cell, &values);
        for (const MeasureValue &measure : values.measures) {
            if (measure.counted)
                entry.mode = "counted";
        }
        entry.cells.push_back(values);
    }
    if (!reference.empty())
        add_ratios(path, summary, reference, &entry);
    return entry;
}

} // namespace sweep
