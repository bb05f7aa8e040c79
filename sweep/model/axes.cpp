// The table of a sweep's axes, and what every stage asks of it.
#include "sweep/model/axes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/model/values.h"

namespace sweep {

namespace {

void set_depth(Cell *cell, const std::string &text)
{
    long depth = whole_number(text, "depth");
    if (depth < 1 || depth > 255)
        throw Error("depth " + text + " is impossible: depths run from 1 to 255 bits per pixel");
    cell->depth = static_cast<int>(depth);
}

void set_sprites(Cell *cell, const std::string &text)
{
    long count = whole_number(text, "sprite count");
    if (count < 0)
        throw Error("sprite count " + text + " is impossible: counts are 0 or more");
    cell->sprites = static_cast<int>(count);
}

void set_flags(Cell *cell, const std::string &text)
{
    std::optional<unsigned> flags = parse_flag_set(text);
    if (!flags)
        throw Error("flag set \"" + text + "\" is not none or a '+' list of hw, flip, fast, fullscreen");
    cell->flags = *flags;
}

void set_size(Cell *cell, const std::string &text)
{
    std::optional<ScreenSize> size = parse_screen_size(text);
    if (!size)
        throw Error("screen size \"" + text + "\" is not WIDTHxHEIGHT with sides from 1 to 16384");
    cell->width = size->width;
    cell->height = size->height;
}

void set_driver(Cell *cell, const std::string &text)
{
    const std::vector<std::string> &known = video_driver_names();
    if (std::find(known.begin(), known.end(), text) == known.end())
        throw Error("video driver \"" + text + "\" is not dummy, x11 or xvfb");
    cell->driver = text;
}

// Names are checked where set-up resolves the files and directories.
void set_name(std::string *field, const std::string &text)
{
    *field = text;
}

void flag_arguments(const Cell &cell, std::vector<std::string> *out)
{
    for (const FlagWord &word : flag_words()) {
        if (cell.flags & word.bit)
            out->push_back(std::string("-") + word.name);
    }
}

std::vector<Axis> make_table()
{
    auto none = [](const Cell &, std::vector<std::string> *) {};
    return {
        {AxisId::benchmark,
         "benchmark",
         "Benchmark",
         false,
         true,
         true,
         false,
         "--benchmark",
         "[NAME=]PATH",
         "A benchmark executable, PATH or NAME=PATH; give it again for more, each an axis value "
         "(default: the spritebench beside this)",
         false,
         {},
         nullptr,
         [](const Cell &cell) { return cell.benchmark; },
         [](Cell *cell, const std::string &text) { set_name(&cell->benchmark, text); },
         "{}",
         "{}",
         {{"benchmark", false}},
         0,
         Reaches::executable,
         0,
         none},
        {AxisId::image,
         "image",
         "Image",
         false,
         true,
         true,
         false,
         "--image",
         "[NAME=]PATH",
         "A sprite image, PATH or NAME=PATH; give it again for more, each an axis value (default: icon.bmp "
         "beside the first benchmark, or its ../share/spritebench/icon.bmp)",
         false,
         {},
         nullptr,
         [](const Cell &cell) { return cell.image; },
         [](Cell *cell, const std::string &text) { set_name(&cell->image, text); },
         "image {}",
         "{}",
         {{"image", false}},
         0,
         Reaches::sprite_image,
         0,
         none},
        {AxisId::runtime,
         "runtime",
         "Runtime",
         false,
         true,
         false,
         true,
         "-r,--runtimes",
         "RUNTIME,...",
         "SDL runtimes: system, DIR or NAME=DIR holding libSDL-1.2.so.0 (default: system, and sdl12-compat "
         "where installed)",
         true,
         {},
         nullptr,
         [](const Cell &cell) { return cell.runtime; },
         [](Cell *cell, const std::string &text) { set_name(&cell->runtime, text); },
         "{}",
         "{}",
         {{"runtime", false}},
         0,
         Reaches::library_path,
         0,
         none},
        {AxisId::driver,
         "driver",
         "Driver",
         false,
         false,
         false,
         false,
         "--drivers",
         "DRIVER,...",
         "Video drivers: dummy, x11 (the display in DISPLAY), xvfb (an Xvfb started for the sweep)",
         true,
         {"dummy"},
         nullptr,
         [](const Cell &cell) { return cell.driver; },
         set_driver,
         "{}",
         "{}",
         {{"driver", false}},
         0,
         Reaches::video_driver,
         0,
         none},
        {AxisId::size,
         "size",
         "Size",
         false,
         false,
         false,
         false,
         "-s,--sizes",
         "WxH,...",
         "Screen sizes",
         true,
         {"640x480"},
         "screen_sizes",
         [](const Cell &cell) { return fmt::format("{}x{}", cell.width, cell.height); },
         set_size,
         "{}",
         "{}",
         {{"width", true}, {"height", true}},
         'x',
         Reaches::arguments,
         1,
         [](const Cell &cell, std::vector<std::string> *out) {
             out->insert(out->end(),
                         {"-width", std::to_string(cell.width), "-height", std::to_string(cell.height)});
         }},
        {AxisId::depth,
         "depth",
         "Depth",
         true,
         false,
         false,
         true,
         "-d,--depths",
         "BPP,...",
         "Depths in bits per pixel, comma-separated",
         true,
         {"8", "16", "32"},
         "depths",
         [](const Cell &cell) { return std::to_string(cell.depth); },
         set_depth,
         "{} bpp",
         "{}bpp",
         {{"depth", true}},
         0,
         Reaches::arguments,
         2,
         [](const Cell &cell, std::vector<std::string> *out) {
             out->insert(out->end(), {"-bpp", std::to_string(cell.depth)});
         }},
        {AxisId::flags,
         "flags",
         "Flags",
         false,
         false,
         false,
         false,
         "-f,--flags",
         "SET,...",
         "Flag sets: none, or hw, flip, fast, fullscreen joined by '+'",
         true,
         {"none"},
         "flag_sets",
         [](const Cell &cell) { return flag_set_name(cell.flags); },
         set_flags,
         "flags {}",
         "{}",
         {{"flags", false}},
         0,
         Reaches::arguments,
         0,
         flag_arguments},
        {AxisId::sprites,
         "sprites",
         "Sprites",
         true,
         false,
         false,
         true,
         "-n,--counts",
         "N,...",
         "Sprite counts, comma-separated",
         true,
         {"100", "1000", "10000"},
         "sprite_counts",
         [](const Cell &cell) { return std::to_string(cell.sprites); },
         set_sprites,
         "{} sprites",
         "{}",
         {{"sprites", true}},
         0,
         Reaches::arguments,
         3,
         [](const Cell &cell, std::vector<std::string> *out) { out->push_back(std::to_string(cell.sprites)); }},
    };
}

} // namespace

const std::vector<std::string> &video_driver_names()
{
    static const std::vector<std::string> names = {"dummy", "x11", "xvfb"};
    return names;
}

const std::vector<Axis> &axes()
{
    static const std::vector<Axis> table = make_table();
    return table;
}

const Axis &axis(AxisId id)
{
    return axes()[static_cast<std::size_t>(id)];
}

const Axis *find_axis(const std::string &name)
{
    for (const Axis &row : axes()) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

std::string axis_names()
{
    std::string names;
    for (const Axis &row : axes())
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

std::vector<std::string> field_texts(const Axis &row, const std::string &text)
{
    if (row.fields.size() < 2)
        return {text};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < row.fields.size(); ++i) {
        std::size_t at = text.find(row.joiner, start);
        parts.push_back(text.substr(start, at - start));
        start = at == std::string::npos ? text.size() : at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string joined_fields(const Axis &row, const std::vector<std::string> &parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? std::string(1, row.joiner) : "") + parts[i];
    return text;
}

std::string axis_label(const Axis &row, const Cell &cell)
{
    return fmt::format(fmt::runtime(row.label), row.text(cell));
}

std::string axis_key_text(const Axis &row, const Cell &cell)
{
    return fmt::format(fmt::runtime(row.key_format), row.text(cell));
}

std::vector<bool> varying_axes(const std::vector<Cell> &cells)
{
    std::vector<bool> varying;
    for (const Axis &row : axes()) {
        std::set<std::string> values;
        for (const Cell &cell : cells)
            values.insert(row.text(cell));
        varying.push_back(values.size() > 1);
    }
    return varying;
}

} // namespace sweep
