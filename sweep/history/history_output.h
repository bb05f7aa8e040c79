// The history as text for the terminal (history show) and as JSON and CSV
// files (history export), with the change points found in each series.
#ifndef SPRITEBENCH_SWEEP_HISTORY_OUTPUT_H
#define SPRITEBENCH_SWEEP_HISTORY_OUTPUT_H

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sweep/history/change_points.h"
#include "sweep/history/gate.h"

namespace sweep {

// A series with what was found in it.
struct AnalysedSeries {
    Series series;
    Detection detection;
    bool gated = true; // the measure history check judges in its cell
};

struct HistoryView {
    std::string store;
    std::vector<StoredEntry> entries; // in commit order
    std::vector<AnalysedSeries> series;
    bool measure_asked = false; // --measure named the one shown: every series in full
    std::vector<Acceptance> acceptances;
    // What history check says of the newest entry, at gate_percent (the page).
    GateResult gate;
    double gate_percent = 0.0;
};

// Series up to this long are shown whole; longer ones by the entries that
// tell their story (shown_points).
constexpr std::size_t whole_series_points = 60;

/*
 * The points of a long series worth a row: the first few and the last
 * ten, two either side of every change point, and every outlier (further
 * from its segment's level than four robust standard deviations of the
 * segment); every point of a series of up to whole_series_points.
 * Ascending indexes into the series' points.
 */
std::vector<std::size_t> shown_points(const AnalysedSeries &analysed);

// The measure the gate takes in a series' cell: estimated cycles for
// counted values, the ratio to a reference where sweeps were paired with
// one, the frame rate otherwise.
const char *gated_measure(const Series &series);

/*
 * A step of the program in one cell: the change points of its measures at
 * one entry, however many measures move with it, the gated measure's first
 * (else in the order of the series).
 */
struct Step {
    std::string cell;
    std::size_t entry = 0; // the first entry of the new level, ordered
    std::vector<std::pair<const AnalysedSeries *, const ChangePoint *>> moves;
};
std::vector<Step> steps_of(const HistoryView &view);

// An entry's date as the series shows it: its commit's, else its sweep's start.
std::string entry_date(const StoredEntry &entry);

// "+0.20 %" and the like; counted steps get more digits than wall-clock ones.
std::string percent_text(double fraction, bool counted);

// A figure of a measure: counts as whole numbers, rates with one decimal.
std::string value_text_of(double value, bool counted);

std::string history_text(const HistoryView &view);
nlohmann::json history_json(const HistoryView &view);
std::string history_csv(const HistoryView &view);

// What history check prints: each judged cell that is slower, or a line
// saying none is, or why nothing could be judged.
std::string gate_text(const HistoryView &view, const GateResult &result, double fail_if_slower_percent);

} // namespace sweep

#endif
