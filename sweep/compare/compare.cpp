// Matching cells, pairing their runs, intervals and verdicts, and the gate.
#include "sweep/compare/compare.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/compare/comparison_output.h"
#include "sweep/compare/comparison_statistics.h"
#include "sweep/compare/html_compare.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/statistics.h"
#include "sweep/results/measures.h"
#include "sweep/results/noise.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Below this many runs on a side an interval is wide; with too few for the
// exact distribution to reach 95 % (fewer than 6 pairs, 3 against 3) there
// is none at all.
const int few_runs = 9;

// ---------------------------------------------------------------------------
// One cell against another

// Log rates; a run at 0 fps is the slowest possible, minus infinity.
std::vector<double> logs_of(const std::vector<double> &rates)
{
    std::vector<double> logs;
    for (double rate : rates)
        logs.push_back(rate > 0.0 ? std::log(rate) : -std::numeric_limits<double>::infinity());
    return logs;
}

int stalls_in(const std::vector<double> &rates)
{
    return static_cast<int>(std::count_if(rates.begin(), rates.end(), [](double rate) { return !(rate > 0.0); }));
}

/*
 * Log ratios of the runs both cells ran in the same round: minus infinity
 * where only the candidate ran at 0 fps, plus infinity where only the
 * baseline did, 0 where both did. Summaries of version 1 have no rounds:
 * their runs pair by position, which is the round for cells that failed
 * nowhere.
 */
std::vector<double> paired_log_ratios(const CellOutcome &baseline, const CellOutcome &candidate)
{
    std::map<int, double> by_round;
    for (size_t i = 0; i < baseline.rates.size(); ++i)
        by_round[baseline.rounds.empty() ? static_cast<int>(i) : baseline.rounds[i]] = baseline.rates[i];
    std::vector<double> ratios;
    for (size_t i = 0; i < candidate.rates.size(); ++i) {
        auto found = by_round.find(candidate.rounds.empty() ? static_cast<int>(i) : candidate.rounds[i]);
        if (found == by_round.end())
            continue;
        double b = logs_of({found->second})[0];
        double c = logs_of({candidate.rates[i]})[0];
        ratios.push_back(b == c ? 0.0 : c - b);
    }
    return ratios;
}

// Counts: the cells' medians, an interval from the spread of their runs,
// no p, and the functions that changed.
void measure_counted(const CellOutcome &baseline, const CellOutcome &candidate, const Comparison &comparison,
                     int functions, ComparedCell *compared)
{
    CountedRatio counted = counted_ratio(baseline, candidate, comparison.measure);
    compared->baseline_runs = counted.baseline_runs;
    compared->candidate_runs = counted.candidate_runs;
    compared->baseline_median = counted.baseline;
    compared->candidate_median = counted.candidate;
    compared->p_value = std::nan("");
    compared->function_changes = function_changes(baseline, candidate, functions);
    if (!counted.has_ratio)
        return;
    compared->has_ratio = true;
    compared->ratio = counted.ratio;
    compared->estimate = counted.ratio;
    compared->interval = counted.interval;
    compared->confidence = counted.interval.reaches_confidence ? 1.0 : 0.0;
    compared->verdict = verdict_for(compared->interval, comparison.noise_percent);
    if (!comparison.judged) {
        compared->verdict = Verdict::inconclusive;
        compared->reason =
            fmt::format("not judged: {} has no noise band measured from A/A counts (--noise sets one)",
                        comparison.measure);
        return;
    }
    // Runs of one cell that disagree did not do the same work (sdl12-compat
    // skips part of a frame when frames come fast): their counts measure
    // the moment, not the build, and decide nothing.
    for (auto [cell, side] : {std::pair{&baseline, "baseline"}, std::pair{&candidate, "candidate"}}) {
        if (cell->has_counted && cell->counted.flagged) {
            compared->verdict = Verdict::inconclusive;
            compared->reason = fmt::format("the {}'s runs differ by {:.3g} %: its work varies from run to run",
                                           side, cell->counted.spread_percent);
            return;
        }
    }
}

// Why a cell with runs on both sides has no finite ratio: a baseline at
// 0 fps leaves the ratio unbounded, and rates far apart overflow it.
std::string unbounded_reason(const ComparedCell &compared, int baseline_stalls)
{
    if (!(compared.baseline_median > 0.0))
        return "the baseline's median is 0";
    if (baseline_stalls > 0)
        return fmt::format("the baseline ran at 0 fps in {} of its {} runs, so the ratio to it has no bound",
                           baseline_stalls, compared.baseline_runs);
    return "the ratio is too large for a number";
}

/*
 * Runs at 0 fps decide the verdict when one side has significantly more
 * of them (p < 0.05): a run that drew nothing is slower than any other by
 * more than any threshold, and the rank interval alone cannot say by how
 * much a cell with some such runs is slower.
 */
void judge_stalls(const std::vector<double> &ratios, const Comparison &comparison, ComparedCell *compared)
{
    int candidate_stalls = compared->candidate_stalls;
    int baseline_stalls = compared->baseline_stalls;
    if (candidate_stalls == 0 && baseline_stalls == 0)
        return;
    double p = 1.0;
    bool candidate_more = false;
    if (comparison.paired) {
        int candidate_only = static_cast<int>(std::count(ratios.begin(), ratios.end(), -HUGE_VAL));
        int baseline_only = static_cast<int>(std::count(ratios.begin(), ratios.end(), HUGE_VAL));
        p = paired_stall_p_value(candidate_only, baseline_only);
        candidate_more = candidate_only > baseline_only;
    } else {
        p = separate_stall_p_value(baseline_stalls, compared->baseline_runs, candidate_stalls,
                                   compared->candidate_runs);
        candidate_more = static_cast<double>(candidate_stalls) * compared->baseline_runs >
                         static_cast<double>(baseline_stalls) * compared->candidate_runs;
    }
    std::string counts = fmt::format("the candidate ran at 0 fps in {} of {} runs, the baseline in {} of {} "
                                     "(p = {:.4f})",
                                     candidate_stalls, compared->candidate_runs, baseline_stalls,
                                     compared->baseline_runs, p);
    if (p < 0.05) {
        compared->verdict = candidate_more ? Verdict::slower : Verdict::faster;
        compared->slower_by_stalls = candidate_more;
    }
    compared->reason = counts;
}

// The median as the tables show it: of the measure's own values, where
// the comparison runs on their reciprocals (sweep/compare/compare.h).
double shown_median(const CellOutcome &cell, const Comparison &comparison)
{
    if (comparison.inverted) {
        auto found = cell.measures.find(comparison.measure);
        if (found != cell.measures.end())
            return summarize_runs(found->second).median;
    }
    return summarize_runs(cell.rates).median;
}

void measure(const CellOutcome &baseline, const CellOutcome &candidate, const Comparison &comparison,
             ComparedCell *compared)
{
    if (comparison.counted) {
        measure_counted(baseline, candidate, comparison, comparison.function_count, compared);
        return;
    }
    compared->baseline_runs = static_cast<int>(baseline.rates.size());
    compared->candidate_runs = static_cast<int>(candidate.rates.size());
    compared->baseline_median = shown_median(baseline, comparison);
    compared->candidate_median = shown_median(candidate, comparison);
    compared->baseline_stalls = stalls_in(baseline.rates);
    compared->candidate_stalls = stalls_in(candidate.rates);
    if (baseline.rates.empty() || candidate.rates.empty())
        return;
    for (auto [cell, logs] :
         {std::pair{&baseline, &compared->baseline_logs}, std::pair{&candidate, &compared->candidate_logs}}) {
        std::vector<double> values = logs_of(cell->rates);
        for (size_t i = 0; i < values.size(); ++i)
            (*logs)[cell->rounds.empty() ? static_cast<int>(i) : cell->rounds[i]] = values[i];
    }

    Shift shift;
    std::vector<double> ratios;
    if (comparison.paired) {
        ratios = paired_log_ratios(baseline, candidate);
        compared->pairs = static_cast<int>(ratios.size());
        if (ratios.empty()) {
            compared->reason = "no comparison: the two ran in no round in common";
            return;
        }
        shift = paired_shift(ratios, comparison.confidence);
    } else {
        shift = separate_shift(logs_of(baseline.rates), logs_of(candidate.rates), comparison.confidence);
    }
    double ratio = compared->candidate_median / compared->baseline_median;
    RatioInterval interval{std::exp(shift.low), std::exp(shift.high), shift.reaches_confidence};
    if (!comparison.paired)
        interval = widened_by_drift(interval, comparison.drift_percent);
    double estimate = std::exp(shift.estimate);
    if (!std::isfinite(ratio) || !std::isfinite(estimate) || !std::isfinite(interval.low) ||
        !std::isfinite(interval.high)) {
        compared->reason = unbounded_reason(*compared, compared->baseline_stalls);
        return;
    }
    compared->has_ratio = true;
    compared->ratio = ratio;
    compared->estimate = estimate;
    compared->interval = interval;
    compared->confidence = shift.confidence;
    compared->p_value = shift.p_value;
    if (!shift.reaches_confidence) {
        compared->verdict = Verdict::inconclusive;
        compared->reason =
            comparison.paired && shift.count == 0
                ? std::string("too few runs for a 95 % interval: 0 pairs with a difference, every pair is equal")
            : comparison.paired
                ? fmt::format("too few runs for a 95 % interval: {} {} with a difference reach {:.1f} % at most",
                              shift.count, shift.count == 1 ? "pair" : "pairs", 100.0 * shift.confidence)
                : fmt::format("too few runs for a 95 % interval: {} against {} reach {:.1f} % at most",
                              compared->baseline_runs, compared->candidate_runs, 100.0 * shift.confidence);
        return;
    }
    compared->verdict = verdict_for(interval, comparison.noise_percent);
    if (compared->verdict == Verdict::inconclusive &&
        interval.high - interval.low > 2.0 * comparison.noise_percent / 100.0)
        compared->reason = fmt::format("the interval is wider than the noise band of ±{} %, so it cannot show the "
                                       "same; more runs narrow it",
                                       comparison.noise_percent);
    judge_stalls(ratios, comparison, compared);
}

std::string round_list(const std::vector<int> &rounds)
{
    std::vector<std::string> numbers;
    for (int round : rounds)
        numbers.push_back(std::to_string(round + 1));
    return fmt::format("{} {}", rounds.size() == 1 ? "round" : "rounds", fmt::join(numbers, ", "));
}

// The rounds of each side that the other has no completed run of, 0-based.
std::vector<int> rounds_missing_from(const CellOutcome &cell, const CellOutcome &other)
{
    std::set<int> present;
    for (size_t i = 0; i < cell.rates.size(); ++i)
        present.insert(cell.rounds.empty() ? static_cast<int>(i) : cell.rounds[i]);
    std::vector<int> missing;
    for (size_t i = 0; i < other.rates.size(); ++i) {
        int round = other.rounds.empty() ? static_cast<int>(i) : other.rounds[i];
        if (!present.count(round))
            missing.push_back(round);
    }
    return missing;
}

/*
 * What a comparison of cells with failed runs left out: paired, the rounds
 * one side did not complete; separate, the failed runs themselves. Each side
 * that failed with its first failure's reason.
 */
std::string left_out_text(const CellOutcome &baseline, const CellOutcome &candidate, bool paired)
{
    std::vector<std::string> parts;
    for (auto [cell, other, side] :
         {std::tuple{&baseline, &candidate, "baseline"}, std::tuple{&candidate, &baseline, "candidate"}}) {
        if (cell->status != CellStatus::failed)
            continue;
        std::vector<int> missing = rounds_missing_from(*cell, *other);
        std::string reason = !cell->failure || cell->failure->reason.empty() ? ""
                                                                             : " (" + cell->failure->reason + ")";
        if (paired && !missing.empty())
            parts.push_back(fmt::format("{} of the {}'s, which failed{}", round_list(missing), side, reason));
        else
            parts.push_back(fmt::format("the {}'s failed run{}", side, reason));
    }
    return parts.empty() ? "" : "left out " + fmt::format("{}", fmt::join(parts, "; "));
}

void mark(ComparedCell *compared, CellState state, const char *side, const std::string &reason)
{
    compared->state = state;
    compared->side = side;
    compared->reason = reason;
}

ComparedCell compare_cells(const CellOutcome *baseline, const CellOutcome *candidate, const Comparison &comparison)
{
    ComparedCell compared;
    if (!candidate) {
        mark(&compared, CellState::missing, "candidate", "not in the candidate");
        compared.baseline_median = shown_median(*baseline, comparison);
        compared.baseline_runs = static_cast<int>(baseline->rates.size());
        return compared;
    }
    if (!baseline) {
        mark(&compared, CellState::missing, "baseline", "not in the baseline");
        compared.candidate_median = shown_median(*candidate, comparison);
        compared.candidate_runs = static_cast<int>(candidate->rates.size());
        return compared;
    }
    measure(*baseline, *candidate, comparison, &compared);
    for (auto [cell, side] : {std::pair{baseline, "baseline"}, std::pair{candidate, "candidate"}}) {
        Clusters clusters = find_clusters(cell->rates);
        if (clusters.found && compared.clusters.empty())
            compared.clusters = std::string(side) + ": " + clusters_text(clusters);
    }
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        // A failed run costs its round only: what both sides completed is
        // compared, and what was left out is named.
        if (cell->status == CellStatus::failed && compared.has_ratio &&
            (!comparison.paired || compared.pairs > 0)) {
            compared.left_out = left_out_text(*baseline, *candidate, comparison.paired);
            continue;
        }
        if (cell->status == CellStatus::failed) {
            mark(&compared, CellState::failed, side,
                 std::string(side) + " failed" +
                     (!cell->failure || cell->failure->reason.empty() ? "" : ": " + cell->failure->reason));
            compared.has_ratio = false;
            compared.verdict = Verdict::inconclusive;
            return compared;
        }
    }
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        if (cell->status == CellStatus::incomplete) {
            mark(&compared, CellState::incomplete, side,
                 fmt::format("{} incomplete: {} runs, the sweep was cut short", side, cell->rates.size()));
            return compared;
        }
    }
    // A cell marked ok that holds no runs is as missing as one not there.
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        if (cell->rates.empty()) {
            mark(&compared, CellState::missing, side, std::string("no runs in the ") + side + "'s cell");
            return compared;
        }
    }
    return compared;
}

// ---------------------------------------------------------------------------
// Warnings

std::string runtime_versions(const SweepContext &context)
{
    std::string versions;
    for (const RuntimeFacts &runtime : context.runtimes)
        versions += fmt::format("{}{} {}", versions.empty() ? "" : ", ", runtime.name,
                                runtime.version.empty() ? "?" : runtime.version);
    return versions;
}

std::string or_unknown(const std::string &text)
{
    return text.empty() ? "?" : text;
}

std::string benchmark_hashes(const SummaryFile &file)
{
    std::string hashes;
    for (const Benchmark &benchmark : file.benchmarks)
        hashes += fmt::format("{}{} {}", hashes.empty() ? "" : ", ", benchmark.name,
                              benchmark.sha256.substr(0, 12));
    return hashes;
}

// What two sweeps differ in that makes their figures differ besides the
// builds: the warnings name the files and both values.
void warn_about_differences(const std::vector<LabelledSummary> &files, Comparison *comparison)
{
    const SummaryFile &first = files.front().summary;
    struct Fact {
        const char *what;
        std::string (*of)(const SummaryFile &);
    };
    const Fact facts[] = {
        {"run time (seconds)", [](const SummaryFile &f) { return nlohmann::json(f.context.run_seconds).dump(); }},
        {"runs per cell", [](const SummaryFile &f) { return std::to_string(f.context.runs); }},
        {"benchmark hash", [](const SummaryFile &f) { return benchmark_hashes(f); }},
        {"SDL versions", [](const SummaryFile &f) { return runtime_versions(f.context); }},
        {"machine",
         [](const SummaryFile &f) { return f.context.machine.hostname + ", " + f.context.machine.cpu_model; }},
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const Fact &fact : facts) {
            std::string base = fact.of(first);
            std::string other = fact.of(files[f].summary);
            if (base != other)
                comparison->warnings.push_back(fmt::format("{} and {} differ in {}: {} against {}", files[0].label,
                                                           files[f].label, fact.what, base, other));
        }
        // Counts are exact, so any change of how they were counted moves
        // them beyond the noise band by itself: said, and left to the user
        // (a study of the caches compares such sweeps on purpose).
        std::string counting = setup_difference(measuring_setup(first.context),
                                                measuring_setup(files[f].summary.context));
        if (comparison->counted && !counting.empty())
            comparison->warnings.push_back(fmt::format(
                "{} and {} were counted under different set-ups ({}): counts per frame depend on these, so "
                "every ratio holds the set-up's change as well as the builds' (merge refuses such shards); "
                "count both the same way to compare builds",
                files[0].label, files[f].label, counting));
    }
}

void warn_about_runs(Comparison *comparison)
{
    for (const ComparedCell &cell : comparison->cells)
        if (!cell.left_out.empty())
            comparison->warnings.push_back(
                fmt::format("{}: {}: {}", cell.candidate, cell.configuration, cell.left_out));
    // Counts are not samples: two runs that agree say all there is. Between
    // code paths they are the cost model's answer, which the machine's time
    // can contradict.
    if (comparison->counted) {
        if (comparison->by == "runtime" || comparison->by == "depth" || comparison->by == "image")
            comparison->warnings.push_back(fmt::format(
                "by {} the counts run different code, so their ratio is the cost model's answer, not the "
                "machine's: across runtimes and depths a count disagreed with this machine's time by up to "
                "2.3 times and inverted the ranking of depths (sweep/README.md, \"What a count answers\"); "
                "time a sweep beside it to rank code paths",
                comparison->by));
        return;
    }
    // A noisy machine, in one line each: runs in two clusters, and
    // intervals too wide to tell the noise threshold from a change.
    std::vector<std::string> clustered;
    int too_wide = 0;
    double widest = 0.0;
    std::string widest_text;
    for (const ComparedCell &cell : comparison->cells) {
        if (!cell.clusters.empty())
            clustered.push_back(fmt::format("{}: {} ({})", cell.candidate, cell.configuration, cell.clusters));
        if (!cell.has_ratio || cell.verdict != Verdict::inconclusive || !cell.interval.reaches_confidence ||
            !(cell.estimate > 0.0))
            continue;
        double width = 100.0 * (cell.interval.high - cell.interval.low) / cell.estimate;
        if (width <= 2.0 * comparison->noise_percent)
            continue;
        ++too_wide;
        if (width > widest) {
            widest = width;
            widest_text = fmt::format("{}: {}, {:.1f} % wide", cell.candidate, cell.configuration, width);
        }
    }
    if (!clustered.empty())
        comparison->warnings.push_back(clustered_cells_line(clustered));
    if (too_wide > 0)
        comparison->warnings.push_back(
            fmt::format("noisy machine: {} inconclusive cell(s) have intervals wider than the +-{} % they must "
                        "tell apart, the widest {}; {}",
                        too_wide, comparison->noise_percent, widest_text, noisy_machine_remedy));
    int too_few = 0;
    int few = 0;
    int stalled = 0;
    for (const ComparedCell &cell : comparison->cells) {
        stalled += cell.baseline_stalls + cell.candidate_stalls > 0 && cell.state == CellState::compared ? 1 : 0;
        if (!cell.has_ratio)
            continue;
        too_few += cell.interval.reaches_confidence ? 0 : 1;
        few += std::min(cell.baseline_runs, cell.candidate_runs) < few_runs ? 1 : 0;
    }
    if (too_few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have too few runs for a 95 % interval (the exact distribution of their "
                        "counts cannot reach it); their verdicts are inconclusive",
                        too_few));
    if (stalled > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have runs at 0 fps, which drew nothing: they count as "
                        "the slowest runs there can be",
                        stalled));
    if (few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have fewer than {} runs on a side, so their intervals are wide", few,
                        few_runs));
}

std::string describe(const LabelledSummary &file)
{
    const SweepContext &context = file.summary.context;
    std::string name = file.label == file.summary.path ? file.label : file.label + ": " + file.summary.path;
    return fmt::format("{} ({}, {}; SDL {}; started {})", name, or_unknown(context.machine.hostname),
                       or_unknown(context.machine.cpu_model), runtime_versions(context),
                       or_unknown(context.started));
}

/*
 * Two different summaries under one label could not be told apart in the
 * table: refused. One summary given twice is compared with itself, every
 * ratio 1: warned of.
 */
void check_labels(const std::vector<LabelledSummary> &files, Comparison *comparison)
{
    for (size_t f = 0; f < files.size(); ++f) {
        for (size_t g = f + 1; g < files.size(); ++g) {
            std::error_code error;
            bool same = std::filesystem::equivalent(files[f].summary.path, files[g].summary.path, error);
            if (files[f].label == files[g].label && !same)
                throw Error(fmt::format("two summaries are labelled {}: tell them apart as LABEL=FILE",
                                        escape_unprintable(files[f].label)));
            if (same)
                comparison->warnings.push_back(
                    files[f].label == files[g].label
                        ? fmt::format("{} is given twice: it is compared with itself", files[f].label)
                        : fmt::format("{} and {} are the same file: it is compared with itself", files[f].label,
                                      files[g].label));
        }
    }
}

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

// An output never replaces a summary compare reads (`--html in1.json`) or
// another output.
void check_outputs(const CompareOptions &options, const std::vector<LabelledSummary> &files)
{
    std::vector<NamedPath> inputs, outputs;
    for (const LabelledSummary &file : files)
        inputs.push_back({"the summary", file.summary.path});
    for (auto [name, path] :
         {std::pair{"--json", &options.json_path}, std::pair{"--markdown", &options.markdown_path},
          std::pair{"--html", &options.html_path}})
        if (!path->empty())
            outputs.push_back({name, *path});
    check_outputs_apart("compare", inputs, outputs);
}

} // namespace

const char *state_name(CellState state)
{
    switch (state) {
    case CellState::compared:
        return "compared";
    case CellState::failed:
        return "failed";
    case CellState::incomplete:
        return "incomplete";
    case CellState::missing:
        break;
    }
    return "missing";
}

LabelledSummary read_labelled(const std::string &text)
{
    size_t equals = text.find('=');
    bool labelled = equals != std::string::npos && equals > 0 &&
                    text.substr(0, equals).find('/') == std::string::npos;
    LabelledSummary file;
    file.label = labelled ? text.substr(0, equals) : text;
    file.summary = read_summary(labelled ? text.substr(equals + 1) : text);
    return file;
}

LabelledSummary on_measure(LabelledSummary file, const std::string &name)
{
    const Measure *measure = find_measure(name);
    if (!measure) {
        std::vector<std::string> names;
        for (const Measure &row : measures())
            names.push_back(row.name);
        throw Error(
            fmt::format("--measure {}: no such measure (the measures are {})", name, fmt::join(names, ", ")));
    }
    if (name == "fps")
        return file;
    for (CellOutcome &cell : file.summary.cells) {
        if (cell.rates.empty())
            continue;
        auto found = cell.measures.find(name);
        if (found == cell.measures.end() || found->second.size() != cell.rates.size())
            throw Error(fmt::format("{}: cell {} holds no value of {} for each run{}", file.summary.path,
                                    cell_key(cell.cell), name,
                                    measure->group == MeasureGroup::frame_times
                                        ? " (frame times need a sweep with --frame-times, of this version)"
                                        : ""));
        cell.rates = found->second;
        if (!measure->larger_is_better)
            for (double &value : cell.rates)
                value = value > 0.0 ? 1.0 / value : 0.0;
    }
    return file;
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

namespace {

// The line over rounds: per round the mean over the cells, of the log
// ratios where paired, of each side's log rates otherwise.
void overall_by_rounds(const std::vector<const ComparedCell *> &cells, bool paired, double drift_percent,
                       double confidence, OverallLine *line)
{
    auto means = [&](auto value_in) {
        std::vector<double> out;
        std::map<int, std::pair<double, int>> sums;
        for (const ComparedCell *cell : cells)
            for (auto [round, value] : value_in(*cell)) {
                sums[round].first += value;
                ++sums[round].second;
            }
        for (auto [round, sum] : sums)
            if (sum.second == static_cast<int>(cells.size()))
                out.push_back(sum.first / sum.second);
        return out;
    };
    Shift shift;
    if (paired) {
        std::vector<double> ratios = means([](const ComparedCell &cell) {
            std::map<int, double> out;
            for (auto [round, value] : cell.candidate_logs) {
                auto found = cell.baseline_logs.find(round);
                if (found != cell.baseline_logs.end())
                    out[round] = value - found->second;
            }
            return out;
        });
        line->rounds = static_cast<int>(ratios.size());
        if (ratios.empty())
            return;
        shift = paired_shift(ratios, confidence);
    } else {
        std::vector<double> base = means([](const ComparedCell &cell) { return cell.baseline_logs; });
        std::vector<double> cand = means([](const ComparedCell &cell) { return cell.candidate_logs; });
        line->rounds = static_cast<int>(std::min(base.size(), cand.size()));
        if (base.empty() || cand.empty())
            return;
        shift = separate_shift(base, cand, confidence);
    }
    line->estimate = std::exp(shift.estimate);
    line->interval = widened_by_drift({std::exp(shift.low), std::exp(shift.high), shift.reaches_confidence},
                                      drift_percent);
    line->drift_percent = drift_percent;
}

} // namespace

std::vector<OverallLine> overall_lines(const std::vector<ComparedCell> &cells, double noise_percent, bool paired,
                                       double drift_percent, double confidence)
{
    std::vector<OverallLine> lines;
    std::vector<double> sums, below, above;
    std::vector<std::vector<const ComparedCell *>> timed;
    for (const ComparedCell &cell : cells) {
        auto found = std::find_if(lines.begin(), lines.end(), [&](const OverallLine &line) {
            return line.candidate == cell.candidate && line.baseline == cell.baseline;
        });
        if (found == lines.end()) {
            lines.push_back({cell.baseline, cell.candidate, 0, 0, 1.0, {}, Verdict::inconclusive});
            timed.emplace_back();
            sums.push_back(0.0);
            below.push_back(0.0);
            above.push_back(0.0);
            found = lines.end() - 1;
        }
        size_t i = static_cast<size_t>(found - lines.begin());
        if (cell.state != CellState::compared)
            continue;
        ++found->of;
        if (!cell.has_ratio || !cell.interval.reaches_confidence || !(cell.estimate > 0.0) ||
            !(cell.interval.low > 0.0) || !std::isfinite(cell.interval.high) ||
            cell.baseline_stalls + cell.candidate_stalls > 0)
            continue;
        ++found->cells;
        if (!cell.baseline_logs.empty() && !cell.candidate_logs.empty())
            timed[i].push_back(&cell);
        double point = std::log(cell.estimate);
        sums[i] += point;
        below[i] += std::pow(point - std::log(cell.interval.low), 2.0);
        above[i] += std::pow(std::log(cell.interval.high) - point, 2.0);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        OverallLine &line = lines[i];
        if (line.cells == 0)
            continue;
        if (timed[i].size() == static_cast<size_t>(line.cells)) {
            overall_by_rounds(timed[i], paired, drift_percent, confidence, &line);
        } else {
            double n = line.cells;
            double mean = sums[i] / n;
            line.estimate = std::exp(mean);
            line.interval = {std::exp(mean - std::sqrt(below[i]) / n), std::exp(mean + std::sqrt(above[i]) / n),
                             true};
        }
        line.verdict = verdict_for(line.interval, noise_percent);
    }
    return lines;
}

std::vector<std::string> gate_failures(const Comparison &comparison, double percent, bool fail_if_inconclusive)
{
    std::vector<std::string> failures;
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.state != CellState::compared && cell.side == "candidate")
            failures.push_back(fmt::format("{}: {} is {}: {}", cell.candidate, cell.configuration,
                                           state_name(cell.state), cell.reason));
        else if (cell.state == CellState::compared && cell.has_ratio && cell.slower_by_stalls)
            failures.push_back(fmt::format("{}: {} is slower by more than any percentage: {}", cell.candidate,
                                           cell.configuration, cell.reason));
        else if (cell.state == CellState::compared && cell.has_ratio && cell.interval.reaches_confidence &&
                 wholly_slower(cell.interval, percent))
            failures.push_back(
                comparison.counted
                    ? fmt::format("{}: {} is slower by more than {}%: ratio {:.5f}, interval of the "
                                  "runs {:.5f} to {:.5f}",
                                  cell.candidate, cell.configuration, percent, cell.ratio, cell.interval.low,
                                  cell.interval.high)
                    : fmt::format("{}: {} is slower by more than {}%: estimate {:.3f}, 95 % interval "
                                  "{:.3f} to {:.3f} (ratio of medians {:.3f})",
                                  cell.candidate, cell.configuration, percent, cell.estimate, cell.interval.low,
                                  cell.interval.high, cell.ratio));
        else if (fail_if_inconclusive && cell.state == CellState::compared &&
                 (!cell.has_ratio || cell.verdict == Verdict::inconclusive))
            failures.push_back(
                cell.has_ratio
                    ? fmt::format("{}: {} is inconclusive: estimate {:.3f}, 95 % interval {:.3f} to {:.3f}{}",
                                  cell.candidate, cell.configuration, cell.estimate, cell.interval.low,
                                  cell.interval.high,
                                  cell.interval.reaches_confidence ? "" : " (too few runs for that confidence)")
                    : fmt::format("{}: {} could not be compared: {}", cell.candidate, cell.configuration,
                                  cell.reason));
    }
    return failures;
}

bool anything_compared(const Comparison &comparison)
{
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.has_ratio && cell.state != CellState::failed)
            return true;
    }
    return false;
}

const std::vector<CompareOutput> &compare_outputs()
{
    static const std::vector<CompareOutput> list = {
        {"--json", &CompareOptions::json_path,
         [](const Comparison &comparison) { return json_text(comparison_json(comparison)); }},
        {"--markdown", &CompareOptions::markdown_path, comparison_markdown},
        {"--html", &CompareOptions::html_path, comparison_page},
    };
    return list;
}

int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err)
{
    std::vector<LabelledSummary> files;
    for (const std::string &text : options.files)
        files.push_back(read_labelled(text));
    // Counts and frame rates are not compared with each other; a counted
    // summary compares on a counted measure, estimated cycles by default.
    std::vector<std::pair<std::string, const SummaryFile *>> kinds;
    for (const LabelledSummary &file : files)
        kinds.push_back({file.label, &file.summary});
    check_one_kind(kinds);
    bool counted = is_counted(files.front().summary);
    if (counted && options.measure_given && options.measure == "fps")
        throw Error("--measure fps: these summaries are counted (--counted): their runs ran under callgrind, "
                    "whose frame rates are valgrind's and not the program's; counted summaries compare on " +
                    counted_measure_names() + " (estimated_cycles when --measure is not given)");
    const std::string measure_name = compared_measure(options.measure, counted);
    for (LabelledSummary &file : files)
        file = on_measure(std::move(file), measure_name);
    check_outputs(options, files);
    Comparison comparison = options.by.empty() ? compare_separate(files, options)
                                               : compare_within(files[0], options);

    out << comparison_table(comparison);
    for (const std::string &warning : comparison.warnings)
        err << "spritebench-sweep: warning: " << escape_unprintable(warning) << "\n";
    for (const CompareOutput &output : compare_outputs()) {
        const std::string &path = options.*output.path;
        if (!path.empty())
            write_file_atomically(path, output.text(comparison));
    }

    // A candidate that broke fails the gate even when its breakage leaves
    // nothing to compare: only what no candidate caused is status 2.
    std::vector<std::string> failures;
    if (options.gate)
        failures = gate_failures(comparison, options.fail_if_slower_percent, options.fail_if_inconclusive);
    for (const std::string &failure : failures)
        err << "spritebench-sweep: " << escape_unprintable(failure) << "\n";
    if (!anything_compared(comparison)) {
        err << "spritebench-sweep: nothing could be compared: no cell has a ratio of runs on both sides (each "
               "cell's reason says why)\n";
        return failures.empty() ? 2 : 1;
    }
    return failures.empty() ? 0 : 1;
}

} // namespace sweep
