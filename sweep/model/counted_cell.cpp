// Summarizing a counted cell's runs.
#include "sweep/model/counted_cell.h"

#include <algorithm>

#include "sweep/model/statistics.h"

namespace sweep {

// Reduces the runs of a cell to one record: each listed field gets its median over the runs, and
// the fields marked for the spread decide whether the cell is flagged. The profile, libraries, SDL
// calls, program and frame count come from the first run alone, so the order of runs matters.
// Without runs the cell keeps its defaults, and depth is not set here.
CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, const std::vector<CountedField> &fields,
                              int profile_functions)
{
    CountedCell cell;
    cell.runs = static_cast<int>(runs.size());
    if (runs.empty())
        return cell;
    cell.frames = runs.front()->frames;
    for (const CountedRun *run : runs) {
        cell.each.push_back(run->per_frame);
        cell.files.push_back(run->file);
    }
    for (const CountedField &row : fields) {
        std::vector<double> values;
        for (const CountedMeasures &measures : cell.each)
            values.push_back(measures.*row.field);
        double median = sweep::median(values);
        cell.median.*row.field = median;
        auto [low, high] = std::minmax_element(values.begin(), values.end());
        // A median of zero is passed over, as it would be the divisor. Runs of 1000, 1000 and 1001
        // have median 1000 and a spread of 0.1 %, enough to flag the cell.
        if (row.in_spread && median > 0.0)
            cell.spread_percent = std::max(cell.spread_percent, 100.0 * (*high - *low) / median);
    }
    cell.flagged = cell.spread_percent > counted_spread_flag_percent;
    const CountedRun &first = *runs.front();
    std::size_t keep = std::min(first.functions.size(), static_cast<std::size_t>(profile_functions));
    cell.profile.assign(first.functions.begin(), first.functions.begin() + static_cast<long>(keep));
    cell.libraries = first.libraries;
    cell.sdl_calls = first.sdl_calls;
    cell.program = first.program;
    return cell;
}

} // namespace sweep
