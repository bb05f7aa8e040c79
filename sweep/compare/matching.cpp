// Cells matched by configuration between summaries or by an axis's value
// within one, each judged, warned of and summed up in the overall lines.
#include "sweep/compare/matching.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "sweep/judging/cell_judgement.h"
#include "sweep/judging/judging.h"
#include "sweep/compare/overall.h"
#include "sweep/compare/warnings.h"
#include "sweep/error.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

// What compare's options change of a judgement's defaults.
JudgingChoices choices_of(const CompareOptions &options)
{
    // Fields no option sets keep the defaults JudgingChoices is built with; noise and drift are
    // overwritten only when their option was given.
    JudgingChoices choices;
    choices.measure = options.measure;
    if (options.noise_given)
        choices.noise_percent = options.noise_percent;
    if (options.drift_given)
        choices.drift_percent = options.drift_percent;
    choices.functions = options.functions;
    return choices;
}

/*
 * Between separate sweeps the overall line is widened by the drift of a
 * whole sweep: what --drift gives, or by default the distance by which the
 * medians of one build lie apart in two sweeps at the 95th percentile.
 */
void finish_overall(Comparison *comparison)
{
    // Values within one sweep ran under the same sweep-wide conditions and counts do not depend on
    // the wall clock, so both pass a drift of 0.
    bool separate = !comparison->within_one_sweep && !comparison->counted;
    double drift = !separate                 ? 0.0
                   : comparison->drift_given ? comparison->drift_percent
                                             : default_sweep_drift_percent;
    comparison->overall = overall_lines(comparison->cells, comparison->noise_percent, comparison->paired, drift,
                                        comparison->confidence);
    // The estimates and intervals stay as computed; only the verdicts are withdrawn. This has to
    // follow overall_lines, which sets a verdict on lines with usable cells.
    if (!comparison->judged)
        for (OverallLine &line : comparison->overall)
            line.verdict = Verdict::inconclusive;
}

} // namespace

// Indexes every file's cells by configuration key, then judges each key once per later file: 3
// files sharing 10 keys give 20 compared cells, the second file's ten before the third's. There
// must be at least one file, because the first supplies both the baseline and the kind of measure.
Comparison compare_separate(const std::vector<LabelledSummary> &files, const CompareOptions &options)
{
    check_one_kind(files);
    Comparison comparison = judging_settings(choices_of(options), false, is_counted(files.front().summary));
    comparison.by = options.by;
    std::vector<std::string> keys;
    // The pointers refer into files, which outlives this map; nothing may add or remove cells
    // while it is in use.
    std::vector<std::map<std::string, const CellOutcome *>> by_key(files.size());
    std::set<std::string> known;
    for (size_t f = 0; f < files.size(); ++f) {
        comparison.files.push_back({files[f].label, files[f].summary.path});
        comparison.descriptions.push_back(describe(files[f]));
        for (const CellOutcome &cell : files[f].summary.cells) {
            std::string key = cell_key(cell.cell);
            by_key[f].emplace(key, &cell);
            // The set admits a key the first time it appears, and files are walked in order, so
            // keys holds the baseline's cells first and then those that appear only later.
            if (known.insert(key).second)
                keys.push_back(key);
        }
    }
    // Gives null for a configuration the file does not have, which is how compare_cells learns
    // that one side is absent.
    auto find = [&](size_t f, const std::string &key) -> const CellOutcome * {
        auto found = by_key[f].find(key);
        return found == by_key[f].end() ? nullptr : found->second;
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const std::string &key : keys) {
            const CellOutcome *baseline = find(0, key);
            const CellOutcome *candidate = find(f, key);
            // The settings in comparison must be complete before this call, since each cell is
            // judged by them.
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
    // Last, because the overall lines are computed from the cells gathered above.
    finish_overall(&comparison);
    return comparison;
}

// Judges one file against itself along the axis named by options.by. The axis is looked up first,
// as both the settings and the matching of cells depend on its row in the table.
Comparison compare_within(const LabelledSummary &file, const CompareOptions &options)
{
    const Axis *row = find_axis(options.by);
    if (!row)
        throw Error("--by " + options.by + ": no such axis (the axes are " + axis_names() + ")");
    Comparison comparison = judging_within(file.summary, *row, choices_of(options));
    comparison.files.push_back({file.label, file.summary.path});
    comparison.descriptions.push_back(describe(file));
    // Takes the settings made by judging_within, so the two calls cannot change places.
    comparison.cells = judge_by_axis(file.label, file.summary.cells, *row, options.baseline, comparison);
    if (file.summary.context.sequential)
        comparison.warnings.push_back(file.label + " ran cell after cell (--sequential): its pairs do not share "
                                                   "the machine's moment");
    if (file.summary.schema_version < 2)
        comparison.warnings.push_back(file.label + " records no rounds (schema version 1): runs pair by position");
    // The warning concerns paired axes only; finish_overall uses a drift of 0 within one sweep in
    // either case.
    if (options.drift_given && row->paired)
        comparison.warnings.push_back(fmt::format("--drift is not used with --by {}: its values ran back to back "
                                                  "in every round and compare paired, with no drift between them",
                                                  options.by));
    warn_about_runs(&comparison);
    finish_overall(&comparison);
    return comparison;
}

} // namespace sweep
