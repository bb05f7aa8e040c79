// compare on counts: a counted measure's runs per cell, an interval from
// the spread of the runs, the noise band that A/A counts set, and the
// functions whose cost changed most between two cells.
#ifndef SPRITEBENCH_SWEEP_JUDGING_COUNTED_JUDGEMENT_H
#define SPRITEBENCH_SWEEP_JUDGING_COUNTED_JUDGEMENT_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/judging/verdict.h"
#include "sweep/model/context.h"
#include "sweep/summary/reader.h"

namespace sweep {

/*
 * Default of --noise for counted measures, in percent, within one sweep and
 * between sweeps alike. The same binary under two names (tools/measure/counted-check.sh,
 * the default matrix) differs by at most 0.0002 % in estimated cycles; a
 * wrapper script and the program it execs, which then runs by its own
 * path, by 0.03 % on a 64x48 screen (a few cache misses); 0.2 % more sprites
 * cost at least 0.137 % more. 0.05 % lies beyond the wrapper and nearly
 * three times short of the smallest change.
 */
extern const double default_counted_noise_percent;

// Whether the summary's runs were counted (its context says so).
bool is_counted(const SummaryFile &summary);

// Throws Error, one line, when the summaries mix counted and wall-clock runs.
void check_one_kind(const std::vector<std::pair<std::string, const SummaryFile *>> &files);

/*
 * The measure compare uses: given, or estimated_cycles for counted
 * summaries and fps otherwise; Error when the name is not a measure
 * compare can take for this kind of summary.
 */
std::string compared_measure(const std::string &given, bool counted);

// The counted measures' names, as a list in a sentence.
std::string counted_measure_names();

struct CountedRatio {
    bool has_ratio = false;
    double baseline = 0.0; // the cells' medians of the measure
    double candidate = 0.0;
    // As a speed, like frame rates: baseline / candidate cost, below 1
    // costs more; the interval runs from the dearest pairing of runs to
    // the cheapest.
    double ratio = 0.0;
    RatioInterval interval;
    int baseline_runs = 0;
    int candidate_runs = 0;
};

CountedRatio counted_ratio(const CellOutcome &baseline, const CellOutcome &candidate, const std::string &measure);

/*
 * Whether cells that differ in the axis run different code (runtimes,
 * depths, images): the ratio of their counts is then the cost model's
 * answer, which the machine's time can contradict.
 */
bool crosses_code_paths(const std::string &axis);

/*
 * A pair of counted cells priced by a fitted cost model (--cost-model)
 * beside the fixed formula, both as speeds like the counted ratios:
 * baseline / candidate, below 1 costs more.
 */
struct ModelledRatio {
    double baseline_seconds = 0.0; // a frame, by the model
    double candidate_seconds = 0.0;
    double ratio = 0.0;       // of the modelled seconds
    double fixed_ratio = 0.0; // of the median estimated cycles
};

// None where either side has no counted frame or the model prices one at 0.
std::optional<ModelledRatio> modelled_ratio(const CostModelFacts &model, const CellOutcome &baseline,
                                            const CellOutcome &candidate);

struct FunctionChange {
    std::string function;
    std::string library;
    double baseline = 0.0; // self estimated cycles per frame; 0 where it is not among the side's top functions
    double candidate = 0.0;
};

/*
 * The functions whose own cost changed most between the cells, largest
 * change first, at most count; from the profiles the summaries keep (each
 * side's top functions), so a function beyond one side's top counts as 0
 * there.
 */
std::vector<FunctionChange> function_changes(const CellOutcome &baseline, const CellOutcome &candidate, int count);

// One SDL function the program calls, on each side: the inclusive estimated
// cycles of its calls per frame, and the calls per frame.
struct SdlCallChange {
    std::string function;
    double baseline = 0.0; // 0 where that side's program does not call it
    double candidate = 0.0;
    double baseline_calls = 0.0;
    double candidate_calls = 0.0;
};

/*
 * The SDL functions whose calls' cost changed most between the cells,
 * largest change first, at most count: where one runtime costs more than
 * another for what the program asks of it. Matched by name alone, each
 * side's libraries summed, since the runtimes' libraries differ.
 */
std::vector<SdlCallChange> sdl_call_changes(const CellOutcome &baseline, const CellOutcome &candidate, int count);

/*
 * An SDL call's share of the frame on each side, by the count (of the
 * frame's estimated cycles) and natively (of a sampled run's time, with
 * --native-profile); none where that side's profile does not name it.
 * Matched by the function's name, so that a call into classic SDL and one
 * into sdl12-compat are one row.
 */
struct SdlCallShares {
    std::string function;
    std::optional<double> baseline_counted, candidate_counted;
    std::optional<double> baseline_native, candidate_native;
};

// The calls either side's profiles name, dearest first by the largest of
// their shares; empty when neither side has SDL calls.
std::vector<SdlCallShares> sdl_call_shares(const CellOutcome &baseline, const CellOutcome &candidate);

} // namespace sweep

#endif
