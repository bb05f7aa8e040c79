// Ordering entries and cutting them into series.
#include "sweep/history/series.h"

#include <algorithm>
#include <map>

#include <fnmatch.h>

namespace sweep {

namespace {

// Seconds are what both dates share: git's have no fraction, a sweep's start
// has milliseconds.
std::string order_time(const StoredEntry &entry)
{
    // A date and time down to the second, as in YYYY-MM-DDTHH:MM:SS, is 19 characters. These are
    // compared as text, which follows time only where both are written alike and in the same time
    // zone. An entry with neither date gives an empty string and sorts first.
    return (entry.commit.time.empty() ? entry.started : entry.commit.time).substr(0, 19);
}

} // namespace

std::vector<StoredEntry> in_commit_order(std::vector<StoredEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const StoredEntry &a, const StoredEntry &b) {
        std::string first = order_time(a), second = order_time(b);
        if (first != second)
            return first < second;
        // The full start time is compared here, milliseconds included. The id comes last and is
        // unique in the store, so no two stored entries tie.
        if (a.started != b.started)
            return a.started < b.started;
        return a.id < b.id;
    });
    return entries;
}

std::vector<Series> build_series(const std::vector<StoredEntry> &ordered, const SeriesFilter &filter)
{
    std::vector<Series> series;
    // Holds positions in the result rather than pointers, which would go stale when the vector
    // grows.
    std::map<std::pair<std::string, std::string>, size_t> index;
    for (size_t at = 0; at < ordered.size(); ++at) {
        for (const CellValues &cell : ordered[at].cells) {
            if (!filter.cell_pattern.empty() && fnmatch(filter.cell_pattern.c_str(), cell.cell.c_str(), 0) != 0)
                continue;
            if (cell.status == "failed")
                continue;
            for (const MeasureValue &measure : cell.measures) {
                if (!filter.measure.empty() && measure.name != filter.measure)
                    continue;
                auto key = std::make_pair(cell.cell, measure.name);
                auto found = index.find(key);
                if (found == index.end()) {
                    // The size is read before the push, so it is the slot the new series is about
                    // to fill. Unit and flags come from the first entry that has the measure;
                    // later entries add only points.
                    found = index.emplace(key, series.size()).first;
                    series.push_back({cell.cell,
                                      measure.name,
                                      measure.unit,
                                      measure.larger_is_better,
                                      measure.counted,
                                      measure.paired,
                                      {}});
                }
                // The point keeps its entry's position in the ordered list, so that list must not
                // be reordered afterwards.
                series[found->second].points.push_back(
                    {at, measure.value, measure.low, measure.high, measure.runs});
            }
        }
    }
    return series;
}

std::string short_commit(const std::string &commit)
{
    // Only 40 lower-case hex digits count as a hash; a tag, a branch name or an already shortened
    // hash is returned whole.
    bool hash = commit.size() == 40 && commit.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hash ? commit.substr(0, 12) : commit;
}

} // namespace sweep
