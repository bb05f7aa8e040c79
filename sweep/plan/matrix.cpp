// Building the cells of a sweep and naming them.
#include "sweep/plan/matrix.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "sweep/cli/values.h"

namespace sweep {

namespace {

template <typename T> std::vector<T> unique_in_order(const std::vector<T> &values)
{
    std::vector<T> kept;
    for (const T &value : values) {
        if (std::find(kept.begin(), kept.end(), value) == kept.end())
            kept.push_back(value);
    }
    return kept;
}

} // namespace

std::vector<Cell> build_cells(const MatrixAxes &axes)
{
    std::vector<ScreenSize> sizes;
    for (const ScreenSize &size : axes.sizes) {
        bool seen = std::any_of(sizes.begin(), sizes.end(), [&](const ScreenSize &other) {
            return other.width == size.width && other.height == size.height;
        });
        if (!seen)
            sizes.push_back(size);
    }

    std::vector<std::string> benchmarks = unique_in_order(axes.benchmarks);
    if (benchmarks.size() < 2)
        benchmarks = {""};
    std::vector<Cell> cells;
    for (const std::string &benchmark : benchmarks)
        for (const std::string &runtime : unique_in_order(axes.runtimes))
            for (const std::string &driver : unique_in_order(axes.drivers))
                for (const ScreenSize &size : sizes)
                    for (int depth : unique_in_order(axes.depths))
                        for (unsigned flags : unique_in_order(axes.flag_sets))
                            for (int sprites : unique_in_order(axes.sprite_counts))
                                cells.push_back(
                                    {runtime, driver, size.width, size.height, depth, flags, sprites, benchmark});
    return cells;
}

std::string cell_key(const Cell &cell)
{
    return configuration_key(cell, 0);
}

std::string configuration_key(const Cell &cell, unsigned left_out)
{
    std::string key;
    if (!cell.benchmark.empty() && !(left_out & axis_benchmark))
        key = cell.benchmark + " ";
    if (!(left_out & axis_runtime))
        key += cell.runtime + " ";
    return key + fmt::format("{} {}x{} {}bpp {} {}", cell.driver, cell.width, cell.height, cell.depth,
                             flag_set_name(cell.flags), cell.sprites);
}

std::vector<int> pairing_groups(const std::vector<Cell> &cells)
{
    std::map<std::string, int> numbers;
    std::vector<int> groups;
    for (const Cell &cell : cells) {
        auto found = numbers.emplace(configuration_key(cell, axis_benchmark | axis_runtime),
                                     static_cast<int>(numbers.size()));
        groups.push_back(found.first->second);
    }
    return groups;
}

/*
 * The benchmark reads its arguments from the last to the first, and "-fast"
 * looks at the size and depth already read: they therefore come after the
 * flags.
 */
std::vector<std::string> benchmark_arguments(const Cell &cell)
{
    std::vector<std::string> arguments;
    for (const FlagWord &word : flag_words()) {
        if (cell.flags & word.bit)
            arguments.push_back(std::string("-") + word.name);
    }
    arguments.insert(arguments.end(), {"-width", std::to_string(cell.width), "-height",
                                       std::to_string(cell.height), "-bpp", std::to_string(cell.depth)});
    arguments.push_back(std::to_string(cell.sprites));
    return arguments;
}

} // namespace sweep
