// Building the cells of a sweep and naming them, from the table of axes.
#include "sweep/plan/matrix.h"

#include <algorithm>
#include <map>

namespace sweep {

namespace {

// An axis's values as keys write them, each once, in the order given.
std::vector<std::string> distinct_values(const Axis &row, const std::vector<std::string> &given)
{
    std::vector<std::string> kept;
    for (const std::string &text : given) {
        Cell scratch{};
        row.set(&scratch, text);
        std::string value = row.text(scratch);
        if (std::find(kept.begin(), kept.end(), value) == kept.end())
            kept.push_back(value);
    }
    if (row.named_when_several && kept.size() < 2)
        kept = {""};
    return kept;
}

} // namespace

MatrixAxes resolved_axes(MatrixAxes given, const ResolvedNames &resolved)
{
    for (const Axis &row : axes()) {
        if (row.reaches == Reaches::arguments)
            continue;
        auto names = resolved.find(row.reaches);
        if (names != resolved.end() && !names->second.empty())
            given.of(row) = names->second;
    }
    return given;
}

std::vector<Cell> build_cells(const MatrixAxes &axes_given)
{
    std::vector<Cell> cells = {Cell{}};
    for (const Axis &row : axes()) {
        std::vector<std::string> values = distinct_values(row, axes_given.of(row));
        std::vector<Cell> multiplied;
        for (const Cell &cell : cells) {
            for (const std::string &value : values) {
                Cell next = cell;
                if (!value.empty() || !row.named_when_several)
                    row.set(&next, value);
                multiplied.push_back(next);
            }
        }
        cells = std::move(multiplied);
    }
    return cells;
}

std::string cell_key(const Cell &cell)
{
    return configuration_key(cell, 0);
}

std::string configuration_key(const Cell &cell, unsigned left_out)
{
    std::string key;
    for (const Axis &row : axes()) {
        if (left_out & axis_bit(row))
            continue;
        if (row.named_when_several && row.text(cell).empty())
            continue;
        key += (key.empty() ? "" : " ") + axis_key_text(row, cell);
    }
    return key;
}

unsigned paired_axes()
{
    unsigned mask = 0;
    for (const Axis &row : axes())
        mask |= row.paired ? axis_bit(row) : 0;
    return mask;
}

std::vector<int> pairing_groups(const std::vector<Cell> &cells)
{
    std::map<std::string, int> numbers;
    std::vector<int> groups;
    for (const Cell &cell : cells) {
        auto found = numbers.emplace(configuration_key(cell, paired_axes()), static_cast<int>(numbers.size()));
        groups.push_back(found.first->second);
    }
    return groups;
}

/*
 * The benchmark reads its arguments from the last to the first, and "-fast"
 * looks at the size and depth already read: the rows' ranks put the flags
 * before them and the count last.
 */
std::vector<std::string> benchmark_arguments(const Cell &cell)
{
    std::vector<const Axis *> rows;
    for (const Axis &row : axes()) {
        if (row.reaches == Reaches::arguments)
            rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Axis *a, const Axis *b) { return a->argument_rank < b->argument_rank; });
    std::vector<std::string> arguments;
    for (const Axis *row : rows)
        row->arguments(cell, &arguments);
    return arguments;
}

} // namespace sweep
