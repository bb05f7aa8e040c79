// Summarizing a counted cell's runs.
#include "sweep/model/counted_cell.h"

#include <algorithm>

#include "sweep/model/statistics.h"

namespace sweep {

const std::vector<CountedMeasureRow> &counted_measure_rows()
{
    // The bands: tools/calibration/counted_bands.sh, the largest A/A
    // distance from 1 over the default matrix and a 64x48 screen, with
    // room (tools/calibration/README.md has the figures).
    static const std::vector<CountedMeasureRow> rows = {
        {"instructions", "Instructions", &CountedMeasures::instructions, 0.05},
        {"data_reads", "Data reads", &CountedMeasures::data_reads, 0.05},
        {"data_writes", "Data writes", &CountedMeasures::data_writes, 0.05},
        {"l1_misses", "L1 misses", &CountedMeasures::l1_misses, 0.5},
        {"ll_misses", "LL misses", &CountedMeasures::ll_misses, 0.0},
        {"estimated_cycles", "Estimated cycles", &CountedMeasures::estimated_cycles, 0.05},
    };
    return rows;
}

const CountedMeasureRow *find_counted_measure(const std::string &name)
{
    for (const CountedMeasureRow &row : counted_measure_rows())
        if (name == row.name)
            return &row;
    return nullptr;
}

double counted_noise_band(const std::string &name)
{
    const CountedMeasureRow *row = find_counted_measure(name);
    return row ? row->noise_percent : 0.0;
}

const CountedMeasureRow &counted_lead_measure()
{
    return *find_counted_measure("estimated_cycles");
}

std::string counted_lead_text()
{
    return "estimated cycles a frame";
}

std::vector<double> counted_lead_runs(const CountedCell &cell)
{
    std::vector<double> values;
    for (const CountedMeasures &run : cell.each)
        values.push_back(run.*counted_lead_measure().field);
    return values;
}

CountedCell summarize_counted(const std::vector<const CountedRun *> &runs, int profile_functions)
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
    for (const CountedMeasureRow &row : counted_measure_rows()) {
        std::vector<double> values;
        for (const CountedMeasures &measures : cell.each)
            values.push_back(measures.*row.field);
        double median = sweep::median(values);
        cell.median.*row.field = median;
        auto [low, high] = std::minmax_element(values.begin(), values.end());
        bool judged = row.field == &CountedMeasures::instructions ||
                      row.field == &CountedMeasures::estimated_cycles;
        if (judged && median > 0.0)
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
