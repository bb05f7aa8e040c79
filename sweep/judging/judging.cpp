// The settings of a judgement of cells, and the cells of one sweep judged
// by an axis.
#include "sweep/judging/judging.h"

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/judging/cell_judgement.h"
#include "sweep/error.h"
#include "sweep/plan/matrix.h"

namespace sweep {

// Builds the settings under which cells are judged, then pairs the cells of one sweep by an axis
// and judges them. judging_settings puts a given --noise ahead of the defaults and settles the
// measure before the noise, because the counted default is looked up by measure. judging_within
// adapts those settings to a single sweep, and judge_by_axis hands such settings to compare_cells
// for each pair. A drift given for paired or counted runs is recorded as given, while
// drift_percent stays 0.
Comparison judging_settings(const JudgingChoices &choices, bool paired, bool counted)
{
    Comparison comparison;
    comparison.paired = paired;
    comparison.counted = counted;
    comparison.measure = compared_measure(choices.measure, counted);
    comparison.function_count = choices.functions;
    comparison.noise_default = !choices.noise_percent;
    comparison.noise_percent = choices.noise_percent ? *choices.noise_percent
                               : counted             ? counted_noise_band(comparison.measure)
                               : paired              ? default_paired_noise_percent
                                                     : default_separate_noise_percent;
    // --noise judges a measure that the table leaves unjudged; 0 judges none.
    comparison.judged = choices.noise_percent ? !(counted && comparison.noise_percent <= 0.0)
                                              : compared_row(comparison).judged;
    comparison.drift_given = choices.drift_percent.has_value();
    comparison.drift_percent = paired || counted ? 0.0 : choices.drift_percent.value_or(default_drift_percent);
    return comparison;
}

Comparison judging_within(const SummaryFile &summary, const Axis &axis, const JudgingChoices &choices)
{
    // The sweep runs the values of a paired axis back to back in each
    // round; the others' values ran at separate moments of one sweep, so
    // they compare unpaired, though without drift between sweeps.
    Comparison comparison = judging_settings(choices, axis.paired, is_counted(summary));
    comparison.by = axis.name;
    comparison.within_one_sweep = true;
    // Takes back the default for drift between sweeps that judging_settings filled in for unpaired
    // runs; a drift given explicitly stays.
    if (!axis.paired && !choices.drift_percent)
        comparison.drift_percent = 0.0;
    if (!axis.paired && !choices.noise_percent)
        comparison.noise_percent = default_unpaired_noise_percent;
    // The order of the tests matters: context.counted is an optional that holds a value only for
    // counted summaries, so it must not be read before the first test.
    if (comparison.counted && crosses_code_paths(axis.name) && summary.context.counted->cost_model)
        comparison.cost_model = summary.context.counted->cost_model;
    // Replaces the default confidence of 0.95 with the one the last look spent. Counted summaries
    // skip this, as their interval comes from the extremes of the runs and not from a confidence
    // level.
    if (summary.context.until && !comparison.counted) {
        const UntilFacts &until = *summary.context.until;
        comparison.confidence = until.confidence;
        comparison.sequential = fmt::format(
            "--until {} looked at the rounds as they came, {} times up to round {}: its intervals are at "
            "{:.2f} %, the confidence its last look spent (alpha spending, 5 % over all looks), so that "
            "stopping when the cells are decided keeps its false verdicts to 5 %.",
            until.percent, until.looks, until.rounds, 100.0 * until.confidence);
    }
    return comparison;
}

// Judges every other value of the axis against the baseline value, one configuration at a time.
// Three values over four configurations give at most 2 x 4 = 8 compared cells, grouped by value.
std::vector<ComparedCell> judge_by_axis(const std::string &label, const std::vector<CellOutcome> &cells,
                                        const Axis &axis, const std::string &baseline_given,
                                        const Comparison &settings)
{
    unsigned bit = axis_bit(axis);
    std::vector<std::string> values;
    std::vector<std::string> configurations;
    std::map<std::pair<std::string, std::string>, const CellOutcome *> by_value;
    for (const CellOutcome &cell : cells) {
        std::string value = axis.text(cell.cell);
        std::string configuration = configuration_key(cell.cell, bit);
        // The linear search keeps values in the order they first appear, which decides both the
        // default baseline and the order of the results. A sorted set would change both.
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
        if (std::find(configurations.begin(), configurations.end(), configuration) == configurations.end())
            configurations.push_back(configuration);
        // Stores pointers into cells, which must outlive the map. If a value and configuration
        // occur twice, emplace keeps the first cell.
        by_value.emplace(std::pair{value, configuration}, &cell);
    }
    // Also catches an empty list of cells, so values.front() below has an element to return.
    if (values.size() < 2)
        throw Error(
            fmt::format("{}: the summary holds one {}, so there is nothing to compare by it", label, axis.name));
    std::string baseline = baseline_given.empty() ? values.front() : baseline_given;
    if (std::find(values.begin(), values.end(), baseline) == values.end())
        throw Error(fmt::format("--baseline {}: the summary has no such {} (it has {})", baseline, axis.name,
                                fmt::join(values, ", ")));

    auto find = [&](const std::string &value, const std::string &configuration) -> const CellOutcome * {
        auto found = by_value.find({value, configuration});
        return found == by_value.end() ? nullptr : found->second;
    };
    std::vector<ComparedCell> judged;
    for (const std::string &value : values) {
        if (value == baseline)
            continue;
        for (const std::string &configuration : configurations) {
            const CellOutcome *base = find(baseline, configuration);
            const CellOutcome *candidate = find(value, configuration);
            // Happens with three or more values: a configuration that only the third value ran has
            // no cell on either side when the second is compared with the first. With just one
            // side absent the pair goes on, and compare_cells gets a null for it.
            if (!base && !candidate)
                continue;
            ComparedCell compared = compare_cells(base, candidate, settings);
            compared.configuration = configuration;
            compared.baseline = baseline;
            compared.candidate = value;
            judged.push_back(compared);
        }
    }
    return judged;
}

} // namespace sweep
