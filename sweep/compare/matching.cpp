// Cells matched by configuration between summaries or by an axis's value
// within one, each judged, warned of and summed up in the overall lines.
#include "sweep/compare/matching.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/compare/cell_judgement.h"
#include "sweep/compare/overall.h"
#include "sweep/compare/warnings.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

/*
 * Counts of the same work agree between sweeps as within one, so a counted
 * comparison has one noise band and no drift.
 */
Comparison start_comparison(const CompareOptions &options, bool paired, bool counted)
{
    Comparison comparison;
    comparison.paired = paired;
    comparison.by = options.by;
    comparison.counted = counted;
    comparison.measure = compared_measure(options.measure, counted);
    const Measure *measure = find_measure(comparison.measure);
    comparison.inverted = measure && !measure->larger_is_better;
    comparison.function_count = options.functions;
    comparison.noise_default = !options.noise_given;
    comparison.noise_percent = options.noise_given ? options.noise_percent
                               : counted           ? counted_noise_band(comparison.measure)
                               : paired            ? default_paired_noise_percent
                                                   : default_separate_noise_percent;
    comparison.judged = !(counted && comparison.noise_percent <= 0.0);
    comparison.drift_given = options.drift_given;
    comparison.drift_percent = paired || counted
                                   ? 0.0
                                   : (options.drift_given ? options.drift_percent : default_drift_percent);
    return comparison;
}

/*
 * Between separate sweeps the overall line is widened by the drift of a
 * whole sweep: what --drift gives, or by default the distance by which the
 * medians of one build lie apart in two sweeps at the 95th percentile.
 */
void finish_overall(Comparison *comparison)
{
    bool separate = !comparison->within_one_sweep && !comparison->counted;
    double drift = !separate                 ? 0.0
                   : comparison->drift_given ? comparison->drift_percent
                                             : default_sweep_drift_percent;
    comparison->overall = overall_lines(comparison->cells, comparison->noise_percent, comparison->paired, drift,
                                        comparison->confidence);
    if (!comparison->judged)
        for (OverallLine &line : comparison->overall)
            line.verdict = Verdict::inconclusive;
}

} // namespace

Comparison compare_separate(const std::vector<LabelledSummary> &files, const CompareOptions &options)
{
    std::vector<std::pair<std::string, const SummaryFile *>> kinds;
    for (const LabelledSummary &file : files)
        kinds.push_back({file.label, &file.summary});
    check_one_kind(kinds);
    Comparison comparison = start_comparison(options, false, is_counted(files.front().summary));
    std::vector<std::string> keys;
    std::vector<std::map<std::string, const CellOutcome *>> by_key(files.size());
    std::set<std::string> known;
    for (size_t f = 0; f < files.size(); ++f) {
        comparison.files.push_back({files[f].label, files[f].summary.path});
        comparison.descriptions.push_back(describe(files[f]));
        for (const CellOutcome &cell : files[f].summary.cells) {
            std::string key = cell_key(cell.cell);
            by_key[f].emplace(key, &cell);
            if (known.insert(key).second)
                keys.push_back(key);
        }
    }
    auto find = [&](size_t f, const std::string &key) -> const CellOutcome * {
        auto found = by_key[f].find(key);
        return found == by_key[f].end() ? nullptr : found->second;
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const std::string &key : keys) {
            const CellOutcome *baseline = find(0, key);
            const CellOutcome *candidate = find(f, key);
            ComparedCell compared = compare_cells(baseline, candidate, comparison);
            compared.configuration = key;
            compared.baseline = files[0].label;
            compared.candidate = files[f].label;
            comparison.cells.push_back(compared);
        }
    }
    warn_about_differences(files, &comparison);
    warn_about_runs(&comparison);
    check_labels(files, &comparison);
    finish_overall(&comparison);
    return comparison;
}

Comparison compare_within(const LabelledSummary &file, const CompareOptions &options)
{
    const Axis *row = find_axis(options.by);
    if (!row)
        throw Error("--by " + options.by + ": no such axis (the axes are " + axis_names() + ")");
    // The sweep runs the values of a paired axis back to back in each
    // round; the others' values ran at separate moments of one sweep, so
    // they compare unpaired, though without drift between sweeps.
    Comparison comparison = start_comparison(options, row->paired, is_counted(file.summary));
    comparison.within_one_sweep = true;
    if (!row->paired && !options.drift_given)
        comparison.drift_percent = 0.0;
    if (!row->paired && !options.noise_given)
        comparison.noise_percent = default_unpaired_noise_percent;
    if (file.summary.context.until && !comparison.counted) {
        const UntilFacts &until = *file.summary.context.until;
        comparison.confidence = until.confidence;
        comparison.sequential = fmt::format(
            "--until {} looked at the rounds as they came, {} times up to round {}: its intervals are at "
            "{:.2f} %, the confidence its last look spent (alpha spending, 5 % over all looks), so that "
            "stopping when the cells are decided keeps its false verdicts to 5 %.",
            until.percent, until.looks, until.rounds, 100.0 * until.confidence);
    }
    comparison.files.push_back({file.label, file.summary.path});
    comparison.descriptions.push_back(describe(file));
    unsigned axis = axis_bit(row->id);
    auto value_of = [&](const Cell &cell) { return row->text(cell); };

    std::vector<std::string> values;
    std::vector<std::string> configurations;
    std::map<std::pair<std::string, std::string>, const CellOutcome *> cells;
    for (const CellOutcome &cell : file.summary.cells) {
        std::string value = value_of(cell.cell);
        std::string configuration = configuration_key(cell.cell, axis);
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
        if (std::find(configurations.begin(), configurations.end(), configuration) == configurations.end())
            configurations.push_back(configuration);
        cells.emplace(std::pair{value, configuration}, &cell);
    }
    if (values.size() < 2)
        throw Error(fmt::format("{}: the summary holds one {}, so there is nothing to compare by it", file.label,
                                options.by));
    std::string baseline = options.baseline.empty() ? values.front() : options.baseline;
    if (std::find(values.begin(), values.end(), baseline) == values.end())
        throw Error(fmt::format("--baseline {}: the summary has no such {} (it has {})", baseline, options.by,
                                fmt::join(values, ", ")));

    auto find = [&](const std::string &value, const std::string &configuration) -> const CellOutcome * {
        auto found = cells.find({value, configuration});
        return found == cells.end() ? nullptr : found->second;
    };
    for (const std::string &value : values) {
        if (value == baseline)
            continue;
        for (const std::string &configuration : configurations) {
            const CellOutcome *base = find(baseline, configuration);
            const CellOutcome *candidate = find(value, configuration);
            if (!base && !candidate)
                continue;
            ComparedCell compared = compare_cells(base, candidate, comparison);
            compared.configuration = configuration;
            compared.baseline = baseline;
            compared.candidate = value;
            comparison.cells.push_back(compared);
        }
    }
    if (file.summary.context.sequential)
        comparison.warnings.push_back(file.label + " ran cell after cell (--sequential): its pairs do not share "
                                                   "the machine's moment");
    if (file.summary.schema_version < 2)
        comparison.warnings.push_back(file.label + " records no rounds (schema version 1): runs pair by position");
    if (options.drift_given && row->paired)
        comparison.warnings.push_back(fmt::format("--drift is not used with --by {}: its values ran back to back "
                                                  "in every round and compare paired, with no drift between them",
                                                  options.by));
    warn_about_runs(&comparison);
    finish_overall(&comparison);
    return comparison;
}

} // namespace sweep
