// Summarizing a counted cell's runs.
#include "sweep/results/counted_cell.h"

#include <algorithm>

#include "sweep/results/measures.h"
#include "sweep/results/statistics.h"

namespace sweep {

// The pointer to member is looked up in the table of measures, so the field read here changes with
// the table's lead row.
std::vector<double> counted_lead_runs(const CountedCell &cell)
{
    std::vector<double> values;
    for (const CountedMeasures &run : cell.each)
        values.push_back(run.*lead_measure(true).counted_field);
    return values;
}

CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, int profile_functions)
{
    CountedCell cell;
    cell.runs = static_cast<int>(runs.size());
    // front() below needs at least one run; an empty cell goes back with its defaults, unflagged.
    if (runs.empty())
        return cell;
    cell.frames = runs.front()->frames;
    for (const CountedRun *run : runs) {
        cell.each.push_back(run->per_frame);
        cell.files.push_back(run->file);
    }
    for (const Measure *row : measures_in(MeasureGroup::counted)) {
        std::vector<double> values;
        for (const CountedMeasures &measures : cell.each)
            values.push_back(measures.*row->counted_field);
        double median = sweep::median(values);
        cell.median.*row->counted_field = median;
        auto [low, high] = std::minmax_element(values.begin(), values.end());
        // A median of 0 cannot be divided by, so such a measure adds no spread. Counts of 999,900,
        // 1,000,000 and 1,000,100 give 100 x 200 / 1,000,000 = 0.02 %, over the limit of 0.01.
        if (row->in_spread && median > 0.0)
            cell.spread_percent = std::max(cell.spread_percent, 100.0 * (*high - *low) / median);
    }
    cell.flagged = cell.spread_percent > counted_spread_flag_percent;
    const CountedRun &first = *runs.front();
    // The smaller of the two sizes keeps the copied range inside the list; a negative
    // profile_functions turns into a huge size and so keeps the whole list.
    std::size_t keep = std::min(first.functions.size(), static_cast<std::size_t>(profile_functions));
    cell.profile.assign(first.functions.begin(), first.functions.begin() + static_cast<long>(keep));
    cell.libraries = first.libraries;
    cell.sdl_calls = first.sdl_calls;
    cell.program = first.program;
    return cell;
}

} // namespace sweep
