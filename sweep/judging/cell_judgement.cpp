// Matching two cells' runs, their intervals and verdicts: counted, timed
// paired by round or timed unpaired, and the states of cells that failed,
// were cut short or hold no runs.
#include "sweep/judging/cell_judgement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/judging/shift_statistics.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/results/noise.h"

namespace sweep {

namespace {

// The values of the compared measure of a cell's runs, in the order they ran.
const std::vector<double> &values_of(const CellOutcome &cell, const Comparison &comparison)
{
    return runs_of(cell, compared_row(comparison));
}

/*
 * Runs on a log scale where larger is faster: the log of each value, or
 * minus it where less of the measure is better. A run at 0 (0 fps) is the
 * slowest possible, minus infinity.
 */
std::vector<double> logs_of(const std::vector<double> &values, const Comparison &comparison)
{
    bool larger_is_better = compared_row(comparison).larger_is_better;
    std::vector<double> logs;
    for (double value : values)
        logs.push_back(!(value > 0.0)     ? -std::numeric_limits<double>::infinity()
                       : larger_is_better ? std::log(value)
                                          : -std::log(value));
    return logs;
}

int stalls_in(const std::vector<double> &values)
{
    return static_cast<int>(
        std::count_if(values.begin(), values.end(), [](double value) { return !(value > 0.0); }));
}

/*
 * Log ratios of the runs both cells ran in the same round: minus infinity
 * where only the candidate ran at 0 fps, plus infinity where only the
 * baseline did, 0 where both did. Summaries of version 1 have no rounds:
 * their runs pair by position, which is the round for cells that failed
 * nowhere.
 */
std::vector<double> paired_log_ratios(const CellOutcome &baseline, const CellOutcome &candidate,
                                      const Comparison &comparison)
{
    std::map<int, double> by_round;
    std::vector<double> base = logs_of(values_of(baseline, comparison), comparison);
    for (size_t i = 0; i < base.size(); ++i)
        by_round[baseline.rounds.empty() ? static_cast<int>(i) : baseline.rounds[i]] = base[i];
    std::vector<double> ratios;
    std::vector<double> cand = logs_of(values_of(candidate, comparison), comparison);
    for (size_t i = 0; i < cand.size(); ++i) {
        auto found = by_round.find(candidate.rounds.empty() ? static_cast<int>(i) : candidate.rounds[i]);
        if (found == by_round.end())
            continue;
        double b = found->second;
        double c = cand[i];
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
    compared->sdl_call_changes = sdl_call_changes(baseline, candidate, functions);
    if (comparison.cost_model)
        compared->modelled = modelled_ratio(*comparison.cost_model, baseline, candidate);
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

// The median as the tables show it, of the measure's own values.
double shown_median(const CellOutcome &cell, const Comparison &comparison)
{
    return summarize_runs(values_of(cell, comparison)).median;
}

void measure(const CellOutcome &baseline, const CellOutcome &candidate, const Comparison &comparison,
             ComparedCell *compared)
{
    compared->sdl_calls = sdl_call_shares(baseline, candidate);
    if (comparison.counted) {
        measure_counted(baseline, candidate, comparison, comparison.function_count, compared);
        return;
    }
    const std::vector<double> &base = values_of(baseline, comparison), &cand = values_of(candidate, comparison);
    compared->baseline_runs = static_cast<int>(base.size());
    compared->candidate_runs = static_cast<int>(cand.size());
    compared->baseline_median = shown_median(baseline, comparison);
    compared->candidate_median = shown_median(candidate, comparison);
    compared->baseline_stalls = stalls_in(base);
    compared->candidate_stalls = stalls_in(cand);
    if (base.empty() || cand.empty())
        return;
    for (auto [cell, logs] :
         {std::pair{&baseline, &compared->baseline_logs}, std::pair{&candidate, &compared->candidate_logs}}) {
        std::vector<double> values = logs_of(values_of(*cell, comparison), comparison);
        for (size_t i = 0; i < values.size(); ++i)
            (*logs)[cell->rounds.empty() ? static_cast<int>(i) : cell->rounds[i]] = values[i];
    }

    Shift shift;
    std::vector<double> ratios;
    if (comparison.paired) {
        ratios = paired_log_ratios(baseline, candidate, comparison);
        compared->pairs = static_cast<int>(ratios.size());
        if (ratios.empty()) {
            compared->reason = "no comparison: the two ran in no round in common";
            return;
        }
        shift = paired_shift(ratios, comparison.confidence);
    } else {
        shift = separate_shift(logs_of(base, comparison), logs_of(cand, comparison), comparison.confidence);
    }
    // Below 1 is worse either way: baseline / candidate where less is better.
    double ratio = compared_row(comparison).larger_is_better
                       ? compared->candidate_median / compared->baseline_median
                       : compared->baseline_median / compared->candidate_median;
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
    for (size_t i = 0; i < frame_rates(cell).size(); ++i)
        present.insert(cell.rounds.empty() ? static_cast<int>(i) : cell.rounds[i]);
    std::vector<int> missing;
    for (size_t i = 0; i < frame_rates(other).size(); ++i) {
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

} // namespace

ComparedCell compare_cells(const CellOutcome *baseline, const CellOutcome *candidate, const Comparison &comparison)
{
    ComparedCell compared;
    if (!candidate) {
        mark(&compared, CellState::missing, "candidate", "not in the candidate");
        compared.baseline_median = shown_median(*baseline, comparison);
        compared.baseline_runs = static_cast<int>(values_of(*baseline, comparison).size());
        return compared;
    }
    if (!baseline) {
        mark(&compared, CellState::missing, "baseline", "not in the baseline");
        compared.candidate_median = shown_median(*candidate, comparison);
        compared.candidate_runs = static_cast<int>(values_of(*candidate, comparison).size());
        return compared;
    }
    measure(*baseline, *candidate, comparison, &compared);
    for (auto [cell, side] : {std::pair{baseline, "baseline"}, std::pair{candidate, "candidate"}}) {
        Clusters clusters = find_clusters(values_of(*cell, comparison));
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
                 fmt::format("{} incomplete: {} runs, the sweep was cut short", side,
                             values_of(*cell, comparison).size()));
            return compared;
        }
    }
    // A cell marked ok that holds no runs is as missing as one not there.
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        if (values_of(*cell, comparison).empty()) {
            mark(&compared, CellState::missing, side, std::string("no runs in the ") + side + "'s cell");
            return compared;
        }
    }
    return compared;
}

} // namespace sweep
