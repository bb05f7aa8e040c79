// The history as series: the entries in commit order, and per cell and
// measure the values of the entries that have them.
#ifndef SPRITEBENCH_SWEEP_HISTORY_SERIES_H
#define SPRITEBENCH_SWEEP_HISTORY_SERIES_H

#include <string>
#include <vector>

#include "sweep/history/store.h"

namespace sweep {

/*
 * Commit order: by the commit's date, or where an entry has none by the
 * time its sweep started; entries of one date by the time their sweeps
 * started, then in the order they were added.
 */
std::vector<StoredEntry> in_commit_order(std::vector<StoredEntry> entries);

struct SeriesPoint {
    size_t entry = 0; // index into the ordered entries
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
    int runs = 0;
};

struct Series {
    std::string cell;
    std::string measure;
    std::string unit;
    bool larger_is_better = true;
    bool counted = false;
    bool paired = false;             // ratios to a reference in the same sweep
    std::vector<SeriesPoint> points; // in commit order
    // What its values share: their entries' set-up and the cell's image.
    std::vector<SetupFact> setup = {};
    // How that differs from the set-up of the series of this cell and
    // measure that came before it ("counted frames 10 to 100"), or "".
    std::string started_anew = {};
    // Entries (ordered) whose step a user accepted as the level of this
    // series (history accept), ascending.
    std::vector<size_t> accepted = {};
};

// A raw wall-clock series: timed, larger is better, not ratios to a reference.
bool is_raw_wall_clock(const Series &series);

// Whether the entry of the series' point-th point was accepted as the level.
bool accepted_at(const Series &series, size_t point);

// Which series to take: cells whose key matches a shell pattern (fnmatch,
// "" for all) and one measure ("" for all).
struct SeriesFilter {
    std::string cell_pattern;
    std::string measure;
};

/*
 * A series per cell, measure and set-up, in the order cells first appear,
 * each series of a cell and measure after the one before it: values
 * measured under another set-up (counted over other frames or caches,
 * timed on another machine or for another length, with another image)
 * start a series anew. Cells that failed in an entry have no point there.
 */
std::vector<Series> build_series(const std::vector<StoredEntry> &ordered, const SeriesFilter &filter);

// A commit as people read it: the first 12 digits of a hash, a name as given.
std::string short_commit(const std::string &commit);

} // namespace sweep

#endif
