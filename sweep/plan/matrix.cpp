// Building the cells of a sweep and naming them.
#include "sweep/plan/matrix.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace {

struct FlagWord {
    unsigned bit;
    const char *name;
};

const FlagWord flag_words[] = {
    {flag_hw, "hw"},
    {flag_flip, "flip"},
    {flag_fast, "fast"},
    {flag_fullscreen, "fullscreen"},
};

template <typename T> std::vector<T> unique_in_order(const std::vector<T> &values)
{
    std::vector<T> kept;
    for (const T &value : values) {
        if (std::find(kept.begin(), kept.end(), value) == kept.end())
            kept.push_back(value);
    }
    return kept;
}

bool parse_side(const std::string &text, int *value)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::atoi(text.c_str());
    return *value >= 1 && *value <= 16384;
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

    std::vector<Cell> cells;
    for (const std::string &runtime : unique_in_order(axes.runtimes))
        for (const std::string &driver : unique_in_order(axes.drivers))
            for (const ScreenSize &size : sizes)
                for (int depth : unique_in_order(axes.depths))
                    for (unsigned flags : unique_in_order(axes.flag_sets))
                        for (int sprites : unique_in_order(axes.sprite_counts))
                            cells.push_back({runtime, driver, size.width, size.height, depth, flags, sprites});
    return cells;
}

std::string flag_set_name(unsigned flags)
{
    std::string name;
    for (const FlagWord &word : flag_words) {
        if (flags & word.bit) {
            if (!name.empty())
                name += '+';
            name += word.name;
        }
    }
    return name.empty() ? "none" : name;
}

bool parse_flag_set(const std::string &text, unsigned *flags)
{
    *flags = 0;
    if (text.empty() || text == "none")
        return true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        if (!word.empty() && word[0] == '-')
            word.erase(0, 1);
        auto known = std::find_if(std::begin(flag_words), std::end(flag_words),
                                  [&](const FlagWord &flag) { return word == flag.name; });
        if (known == std::end(flag_words))
            return false;
        *flags |= known->bit;
        start = end + 1;
    }
    return true;
}

bool parse_screen_size(const std::string &text, ScreenSize *size)
{
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    return parse_side(text.substr(0, x), &size->width) && parse_side(text.substr(x + 1), &size->height);
}

std::string cell_key(const Cell &cell)
{
    return fmt::format("{} {} {}x{} {}bpp {} {}", cell.runtime, cell.driver, cell.width, cell.height, cell.depth,
                       flag_set_name(cell.flags), cell.sprites);
}

/*
 * The benchmark reads its arguments from the last to the first, and "-fast"
 * looks at the size and depth already read: they therefore come after the
 * flags.
 */
std::vector<std::string> benchmark_arguments(const Cell &cell)
{
    std::vector<std::string> arguments;
    for (const FlagWord &word : flag_words) {
        if (cell.flags & word.bit)
            arguments.push_back(std::string("-") + word.name);
    }
    arguments.insert(arguments.end(), {"-width", std::to_string(cell.width), "-height",
                                       std::to_string(cell.height), "-bpp", std::to_string(cell.depth)});
    arguments.push_back(std::to_string(cell.sprites));
    return arguments;
}
