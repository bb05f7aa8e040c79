// Comparing counted cells.
#include "sweep/judging/counted_judgement.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sweep/counted/cost_model.h"
#include "sweep/error.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"

namespace sweep {

// Turns pairs of cells into ratios and into lists of what changed between them. compared_measure
// settles which measure applies, counted_ratio divides the cells' medians of it and takes an
// interval from the extremes of the runs, and modelled_ratio prices the same cells by a fitted
// model. The profile functions merge both sides into one entry per function, so that a function
// only one side names still appears, and then put the largest first. A ratio that would need a
// division by 0 comes back as an unset has_ratio or an empty optional.
const double default_counted_noise_percent = 0.05;

bool is_counted(const SummaryFile &summary)
{
    return summary.context.counted.has_value();
}

void check_one_kind(const std::vector<std::pair<std::string, const SummaryFile *>> &files)
{
    // These point at elements of files itself, which is why the loop binds by reference: a pointer
    // to a copy would dangle. With several files of a kind, the last one is named in the error.
    const std::pair<std::string, const SummaryFile *> *counted = nullptr, *timed = nullptr;
    for (const auto &file : files)
        (is_counted(*file.second) ? counted : timed) = &file;
    if (counted && timed)
        throw Error(counted->first + " counted its runs under callgrind and " + timed->first +
                    " timed them on the wall clock: counts and frame rates do not compare; give summaries of "
                    "one kind");
}

std::string counted_measure_names()
{
    return measure_names(true);
}

// The frame rate, compare's default, stands for a counted summary's lead.
std::string compared_measure(const std::string &given, bool counted)
{
    // find_measure gives null for an unknown name, which the next check turns into an error. The
    // lead measure's row needs no lookup.
    const Measure *row = given.empty() || (counted && given == frame_rate_measure().name) ? &lead_measure(counted)
                                                                                          : find_measure(given);
    if (!row)
        throw Error("--measure " + given + ": no such measure (the measures are " + measure_names() + ")");
    if (counted == row->counted())
        return row->name;
    // From here the measure and the summaries are of different kinds, so a counted row means
    // wall-clock summaries, and otherwise the summaries are counted.
    if (row->counted())
        throw Error("--measure " + given +
                    " is a counted measure, and these summaries are not counted (--counted)");
    throw Error("--measure " + given + ": counted summaries compare on " + counted_measure_names());
}

// The ratio is baseline over candidate, so a dearer candidate falls below 1: medians of 100 and
// 125 give 0.8. The run counts, and the medians once both sides have runs, are filled in even when
// no ratio can be formed.
CountedRatio counted_ratio(const CellOutcome &baseline, const CellOutcome &candidate, const std::string &measure)
{
    CountedRatio out;
    auto runs_of = [&](const CellOutcome &cell) {
        auto found = cell.measures.find(measure);
        return found == cell.measures.end() ? std::vector<double>{} : found->second;
    };
    std::vector<double> base = runs_of(baseline), cand = runs_of(candidate);
    out.baseline_runs = static_cast<int>(base.size());
    out.candidate_runs = static_cast<int>(cand.size());
    if (base.empty() || cand.empty())
        return out;
    out.baseline = summarize_runs(base).median;
    out.candidate = summarize_runs(cand).median;
    auto [base_low, base_high] = std::minmax_element(base.begin(), base.end());
    auto [cand_low, cand_high] = std::minmax_element(cand.begin(), cand.end());
    // The candidate's median and its lowest run are both divisors below. Written as a negated
    // comparison, the test also turns away NaN.
    if (!(out.candidate > 0.0) || !(*cand_low > 0.0))
        return out;
    out.has_ratio = true;
    // Baseline runs of 100 and 102 against candidate runs of 110 and 112 give medians 101 and 111,
    // a ratio of about 0.910, and an interval from 100 / 112 = 0.893 to 102 / 110 = 0.927. A
    // single run on a side shows no spread, so the interval's last field is true only with at
    // least two runs on both.
    out.ratio = out.baseline / out.candidate;
    // Counts have no sampling distribution to speak of: what the runs of a
    // cell disagree by is all the uncertainty there is, and the interval
    // holds every ratio of a baseline run to a candidate run.
    out.interval = {*base_low / *cand_high, *base_high / *cand_low, base.size() >= 2 && cand.size() >= 2};
    return out;
}

bool crosses_code_paths(const std::string &axis)
{
    return axis == "runtime" || axis == "depth" || axis == "image";
}

// The candidate's cycles are checked first because they divide the fixed ratio. The modelled
// seconds need a check of their own, since the model's weights can price a frame at 0 even where
// its cycles are not.
std::optional<ModelledRatio> modelled_ratio(const CostModelFacts &model, const CellOutcome &baseline,
                                            const CellOutcome &candidate)
{
    if (!baseline.has_counted || !candidate.has_counted || !(candidate.counted.median.estimated_cycles > 0.0))
        return std::nullopt;
    CostModel priced{model.name, model.terms, model.weights};
    ModelledRatio out;
    out.baseline_seconds = modelled_cost(priced, baseline.counted);
    out.candidate_seconds = modelled_cost(priced, candidate.counted);
    if (!(out.baseline_seconds > 0.0) || !(out.candidate_seconds > 0.0))
        return std::nullopt;
    out.ratio = out.baseline_seconds / out.candidate_seconds;
    out.fixed_ratio = baseline.counted.median.estimated_cycles / candidate.counted.median.estimated_cycles;
    return out;
}

namespace {

// The changes whose sides differ, the largest first, at most count of them;
// those that changed alike keep the order of their keys.
template <typename Key, typename Change>
std::vector<Change> largest_changes(const std::map<Key, Change> &changes, int count)
{
    // Filled in the map's key order, which the stable sort then keeps between changes of equal
    // size. Size ignores direction: with changes of +50, -80 and 0 and a count of 1, the -80 is
    // kept.
    std::vector<Change> list;
    for (const auto &entry : changes)
        if (entry.second.candidate != entry.second.baseline)
            list.push_back(entry.second);
    std::stable_sort(list.begin(), list.end(), [](const Change &a, const Change &b) {
        return std::fabs(a.candidate - a.baseline) > std::fabs(b.candidate - b.baseline);
    });
    // A negative count is taken as 0. Cast directly to size_t it would become a huge number and
    // cut nothing.
    if (list.size() > static_cast<std::size_t>(std::max(count, 0)))
        list.resize(static_cast<std::size_t>(std::max(count, 0)));
    return list;
}

} // namespace

/*
 * Functions are matched by name and library, the benchmark's own program
 * standing as one library whatever its file is called on either side: the
 * same program under two names has the same functions.
 */
std::vector<FunctionChange> function_changes(const CellOutcome &baseline, const CellOutcome &candidate, int count)
{
    // Gives both sides' programs one shared key, so main in bench_a and main in bench_b meet in
    // one entry. The leading newline keeps that key apart from a library's ordinary name. A cell
    // with no program recorded matches on the library name as it stands.
    auto library_key = [](const CountedCell &cell, const FunctionCost &function) {
        return !cell.program.empty() && function.library == cell.program ? std::string("\n(program)")
                                                                         : function.library;
    };
    std::map<std::pair<std::string, std::string>, FunctionChange> changes;
    for (const FunctionCost &function : baseline.counted.profile) {
        FunctionChange &change = changes[{function.function, library_key(baseline.counted, function)}];
        change.function = function.function;
        change.library = function.library;
        change.baseline = function.self;
    }
    for (const FunctionCost &function : candidate.counted.profile) {
        FunctionChange &change = changes[{function.function, library_key(candidate.counted, function)}];
        change.function = function.function;
        // Where both sides have the function, the candidate's library name replaces the baseline's
        // in what is shown.
        change.library = function.library;
        change.candidate = function.self;
    }
    return largest_changes(changes, count);
}

std::vector<SdlCallChange> sdl_call_changes(const CellOutcome &baseline, const CellOutcome &candidate, int count)
{
    std::map<std::string, SdlCallChange> changes;
    for (const SdlCallCost &call : baseline.counted.sdl_calls) {
        SdlCallChange &change = changes[call.function];
        change.function = call.function;
        // Added up rather than assigned, because one function can be listed under several
        // libraries: entries of 300 and 200 cycles make 500 for that side.
        change.baseline += call.inclusive;
        change.baseline_calls += call.calls;
    }
    for (const SdlCallCost &call : candidate.counted.sdl_calls) {
        SdlCallChange &change = changes[call.function];
        change.function = call.function;
        change.candidate += call.inclusive;
        change.candidate_calls += call.calls;
    }
    return largest_changes(changes, count);
}

std::vector<SdlCallShares> sdl_call_shares(const CellOutcome &baseline, const CellOutcome &candidate)
{
    std::vector<SdlCallShares> rows;
    // Finds a function's row or appends an empty one, so rows stand in the order first seen. The
    // reference is used at once, since a later append may move the rows and leave it dangling.
    auto row_of = [&](const std::string &function) -> SdlCallShares & {
        for (SdlCallShares &row : rows)
            if (row.function == function)
                return row;
        rows.push_back({function, {}, {}, {}, {}});
        return rows.back();
    };
    // The pointers to members pick which two columns a side fills, so one body serves both sides.
    auto add = [&](const CellOutcome &cell, std::optional<double> SdlCallShares::*counted,
                   std::optional<double> SdlCallShares::*native) {
        // Stays 0 for a cell without counts, which skips the division below and leaves the counted
        // share empty rather than 0.
        double frame = cell.has_counted ? cell.counted.median.estimated_cycles : 0.0;
        if (frame > 0.0)
            for (const SdlCallCost &call : cell.counted.sdl_calls)
                row_of(call.function).*counted = call.inclusive / frame;
        if (cell.has_native_profile)
            for (const NativeSdlCall &call : cell.native_profile.sdl_calls)
                row_of(call.function).*native = call.inclusive;
    };
    add(baseline, &SdlCallShares::baseline_counted, &SdlCallShares::baseline_native);
    add(candidate, &SdlCallShares::candidate_counted, &SdlCallShares::candidate_native);
    // An absent share counts as 0 here: shares of 0.10 and 0.30 counted, none and 0.25 native,
    // rank the row at 0.30.
    auto largest = [](const SdlCallShares &row) {
        double most = 0.0;
        for (const std::optional<double> &share :
             {row.baseline_counted, row.candidate_counted, row.baseline_native, row.candidate_native})
            most = std::max(most, share.value_or(0.0));
        return most;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SdlCallShares &a, const SdlCallShares &b) { return largest(a) > largest(b); });
    return rows;
}

} // namespace sweep
