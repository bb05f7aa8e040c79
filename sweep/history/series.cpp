// Ordering entries and cutting them into series.
#include "sweep/history/series.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <fnmatch.h>

namespace sweep {

namespace {

// Seconds are what both dates share: git's have no fraction, a sweep's start
// has milliseconds.
std::string order_time(const StoredEntry &entry)
{
    // In the form YYYY-MM-DDTHH:MM:SS the first 19 characters end with the seconds, and such times
    // sort correctly as text. A shorter or empty time is taken as it is.
    return (entry.commit.time.empty() ? entry.started : entry.commit.time).substr(0, 19);
}

} // namespace

std::vector<StoredEntry> in_commit_order(std::vector<StoredEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const StoredEntry &a, const StoredEntry &b) {
        std::string first = order_time(a), second = order_time(b);
        if (first != second)
            return first < second;
        // Compared in full, so sweeps started within one second are still told apart by their
        // fraction.
        if (a.started != b.started)
            return a.started < b.started;
        return a.id < b.id;
    });
    return entries;
}

std::vector<Series> build_series(const std::vector<StoredEntry> &ordered, const SeriesFilter &filter)
{
    std::vector<Series> series;
    std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
    // Of each cell and measure: the order it first appeared in, and its
    // latest series.
    struct Group {
        size_t order;
        size_t latest;
    };
    std::map<std::pair<std::string, std::string>, Group> groups;
    for (size_t at = 0; at < ordered.size(); ++at) {
        for (const CellValues &cell : ordered[at].cells) {
            if (!filter.cell_pattern.empty() && fnmatch(filter.cell_pattern.c_str(), cell.cell.c_str(), 0) != 0)
                continue;
            if (cell.status == "failed")
                continue;
            for (const MeasureValue &measure : cell.measures) {
                if (!filter.measure.empty() && measure.name != filter.measure)
                    continue;
                std::vector<SetupFact> setup = ordered[at].setup;
                // The image joins the set-up as a fact of its own, so that setup_difference can
                // name a changed image. The key below holds the whole hash too, so images that
                // share 12 digits stay apart.
                if (!cell.image_sha256.empty())
                    setup.push_back({"image", cell.image_sha256.substr(0, 12)});
                auto key = std::make_tuple(cell.cell, measure.name, setup_text(setup) + cell.image_sha256);
                auto found = index.find(key);
                // Only a set-up not seen before opens a series. Set-ups A, B, A over three entries
                // give two series, the third value joining the first.
                if (found == index.end()) {
                    found = index.emplace(key, series.size()).first;
                    Series one{cell.cell,       measure.name,   measure.unit, measure.larger_is_better,
                               measure.counted, measure.paired, {},           setup};
                    auto before = groups.find({cell.cell, measure.name});
                    if (before != groups.end())
                        one.started_anew = setup_difference(series[before->second.latest].setup, setup, " to ");
                    series.push_back(one);
                }
                // An existing group is left as it is, so order stays that of the first appearance.
                // The latest of 0 is only a placeholder until the next line.
                auto group =
                    groups.emplace(std::make_pair(cell.cell, measure.name), Group{groups.size(), 0}).first;
                group->second.latest = found->second;
                series[found->second].points.push_back(
                    {at, measure.value, measure.low, measure.high, measure.runs});
            }
        }
    }
    // A cell and measure's series together, in the order they started.
    std::vector<size_t> order(series.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto order_of = [&](size_t i) { return groups.at({series[i].cell, series[i].measure}).order; };
    // Being stable, the sort keeps series of one group in the order they started: group orders 0,
    // 1, 0 give series 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return order_of(a) < order_of(b); });
    std::vector<Series> grouped;
    // Moving must wait until the sort is done, because order_of reads the cell and measure of
    // series.
    for (size_t i : order)
        grouped.push_back(std::move(series[i]));
    return grouped;
}

std::string short_commit(const std::string &commit)
{
    // Only 40 lowercase hex digits count as a hash; a branch name or an already shortened hash
    // comes back whole.
    bool hash = commit.size() == 40 && commit.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hash ? commit.substr(0, 12) : commit;
}

bool is_raw_wall_clock(const Series &series)
{
    return !series.counted && !series.paired && series.larger_is_better;
}

bool accepted_at(const Series &series, size_t point)
{
    // The search is for the point's entry index, not its place in the series, and relies on
    // accepted being ascending. The caller keeps point below points.size().
    return std::binary_search(series.accepted.begin(), series.accepted.end(), series.points[point].entry);
}

} // namespace sweep
