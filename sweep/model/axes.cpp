// The table of a sweep's axes, and what every stage asks of it.
#include "sweep/model/axes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/model/values.h"

namespace sweep {

namespace {

// Checks the range while the value is still a long, so the narrowing to int can't change it: 0 and
// 256 are both refused here. A throw leaves the cell as it was, because the assignment comes last.
// The other setters below keep that order too.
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
    // Zero is a valid count; only negative numbers are refused.
    if (count < 0)
        throw Error("sprite count " + text + " is impossible: counts are 0 or more");
    cell->sprites = static_cast<int>(count);
}

void set_flags(Cell *cell, const std::string &text)
{
    // The result is empty only for text that is no flag set. A set with no bits is still a value,
    // so the test must be on the optional and not on the bits it holds.
    std::optional<unsigned> flags = parse_flag_set(text);
    if (!flags)
        throw Error("flag set \"" + text + "\" is not none or a '+' list of hw, flip, fast, fullscreen");
    cell->flags = *flags;
}

void set_size(Cell *cell, const std::string &text)
{
    // One parse yields both sides, so width and height are set together or, on a throw, not at
    // all. The limits named in the message are applied by parse_screen_size, so a change there
    // needs the message changed too.
    std::optional<ScreenSize> size = parse_screen_size(text);
    if (!size)
        throw Error("screen size \"" + text + "\" is not WIDTHxHEIGHT with sides from 1 to 16384");
    cell->width = size->width;
    cell->height = size->height;
}

void set_driver(Cell *cell, const std::string &text)
{
    // The match is exact, case included. The message below spells the drivers out by hand and has
    // to follow video_driver_names when a driver is added.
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

// Writes one argument per set bit, in the order of flag_words() and not the order the user typed,
// so equal flag sets give equal command lines. With no bit set it adds nothing.
void flag_arguments(const Cell &cell, std::vector<std::string> *out)
{
    for (const FlagWord &word : flag_words()) {
        if (cell.flags & word.bit)
            out->push_back(std::string("-") + word.name);
    }
}

// A row of the table written field by field, each under its name.
class AxisRow {
public:
    // Both strings are kept as pointers, as are the other const char * values given to the methods
    // below, so they must outlive the table; string literals do. The id stays AxisId::none unless
    // the other constructor sets it.
    AxisRow(const char *name, const char *header)
    {
        row_.name = name;
        row_.header = header;
    }
    // A row that code names by its id.
    AxisRow(AxisId id, const char *name, const char *header) : AxisRow(name, header) { row_.id = id; }
    AxisRow &numeric()
    {
        row_.numeric = true;
        return *this;
    }
    AxisRow &paired()
    {
        row_.paired = true;
        return *this;
    }
    AxisRow &named_when_several()
    {
        row_.named_when_several = true;
        return *this;
    }
    AxisRow &always_shown()
    {
        row_.always_shown = true;
        return *this;
    }
    // A comma-separated list; repeated_option() for one value per option.
    AxisRow &option(const char *names, const char *type_name, const char *help)
    {
        row_.option = names;
        row_.type_name = type_name;
        row_.help = help;
        return *this;
    }
    // Clears only the list flag, so its place in the chain before or after option() doesn't
    // matter.
    AxisRow &repeated_option()
    {
        row_.list = false;
        return *this;
    }
    AxisRow &defaults(std::vector<std::string> values)
    {
        row_.defaults = std::move(values);
        return *this;
    }
    AxisRow &context_key(const char *key)
    {
        row_.context_key = key;
        return *this;
    }
    // Takes a plain function pointer, so a lambda passed here, or to set() and arguments(), must
    // capture nothing.
    AxisRow &text(std::string (*write)(const Cell &cell))
    {
        row_.text = write;
        return *this;
    }
    AxisRow &set(void (*read)(Cell *cell, const std::string &text))
    {
        row_.set = read;
        return *this;
    }
    AxisRow &label(const char *format)
    {
        row_.label = format;
        return *this;
    }
    AxisRow &key_format(const char *format)
    {
        row_.key_format = format;
        return *this;
    }
    // A row with two or more fields needs a joiner, since field_texts splits at it. With a single
    // field the joiner is never used and can stay 0.
    AxisRow &summary_fields(std::vector<SummaryField> fields, char joiner = 0)
    {
        row_.fields = std::move(fields);
        row_.joiner = joiner;
        return *this;
    }
    AxisRow &since_version(int version)
    {
        row_.since_version = version;
        return *this;
    }
    AxisRow &series_title(InSeriesTitle how, int place = 3)
    {
        row_.in_series_title = how;
        row_.title_place = place;
        return *this;
    }
    // Given to the run otherwise than as arguments.
    AxisRow &reaches(Reaches how)
    {
        // Clears the argument writer, so a row has one only while its value reaches the run as
        // arguments. Between this method and arguments() the later call in a chain wins.
        row_.reaches = how;
        row_.arguments = nullptr;
        return *this;
    }
    AxisRow &arguments(int rank, void (*add)(const Cell &cell, std::vector<std::string> *out))
    {
        row_.reaches = Reaches::arguments;
        row_.argument_rank = rank;
        row_.arguments = add;
        return *this;
    }
    // Lets a finished chain stand directly in make_table's list. It returns a copy, so the row
    // outlives the temporary AxisRow that built it.
    operator Axis() const { return row_; }

private:
    Axis row_;
};

std::vector<Axis> make_table()
{
    // The order of the rows is meaningful: axes() numbers them by position, and the bits of
    // axis_bit, the columns and the list in axis_names() all follow it. Moving a row changes all
    // of these.
    return {
        AxisRow(AxisId::benchmark, "benchmark", "Benchmark")
            .paired()
            .named_when_several()
            .option("--benchmark", "[NAME=]PATH",
                    "A benchmark executable, PATH or NAME=PATH; give it again for more, each an axis value "
                    "(default: the spritebench beside this)")
            .repeated_option()
            .text([](const Cell &cell) { return cell.benchmark; })
            .set([](Cell *cell, const std::string &text) { set_name(&cell->benchmark, text); })
            .summary_fields({{"benchmark", false}})
            .since_version(3)
            .reaches(Reaches::executable)
            .series_title(InSeriesTitle::where_varying, 0),
        AxisRow(AxisId::image, "image", "Image")
            .paired()
            .named_when_several()
            .option(
                "--image", "[NAME=]PATH",
                "A sprite image, PATH or NAME=PATH; give it again for more, each an axis value (default: icon.bmp "
                "beside the first benchmark, or its ../share/spritebench/icon.bmp)")
            .repeated_option()
            .text([](const Cell &cell) { return cell.image; })
            .set([](Cell *cell, const std::string &text) { set_name(&cell->image, text); })
            .label("image {}")
            .summary_fields({{"image", false}})
            .since_version(3)
            .reaches(Reaches::sprite_image)
            .series_title(InSeriesTitle::where_varying, 0),
        AxisRow(AxisId::runtime, "runtime", "Runtime")
            .paired()
            .always_shown()
            .option(
                "-r,--runtimes", "RUNTIME,...",
                "SDL runtimes: system, DIR or NAME=DIR holding libSDL-1.2.so.0 (default: system, and sdl12-compat "
                "where installed)")
            .text([](const Cell &cell) { return cell.runtime; })
            .set([](Cell *cell, const std::string &text) { set_name(&cell->runtime, text); })
            .summary_fields({{"runtime", false}})
            .reaches(Reaches::library_path)
            .series_title(InSeriesTitle::always_as_text, 2),
        AxisRow(AxisId::driver, "driver", "Driver")
            .option("--drivers", "DRIVER,...",
                    "Video drivers: dummy, x11 (the display in DISPLAY), xvfb (an Xvfb started for the sweep)")
            .defaults({"dummy"})
            .text([](const Cell &cell) { return cell.driver; })
            .set(set_driver)
            .summary_fields({{"driver", false}})
            .reaches(Reaches::video_driver),
        AxisRow(AxisId::size, "size", "Size")
            .option("-s,--sizes", "WxH,...", "Screen sizes")
            .defaults({"640x480"})
            .context_key("screen_sizes")
            .text([](const Cell &cell) { return fmt::format("{}x{}", cell.width, cell.height); })
            .set(set_size)
            .summary_fields({{"width", true}, {"height", true}}, 'x')
            .arguments(1,
                       [](const Cell &cell, std::vector<std::string> *out) {
                           // The option and its value are separate arguments, so 640x480 adds four
                           // entries: -width, 640, -height, 480.
                           out->insert(out->end(), {"-width", std::to_string(cell.width), "-height",
                                                    std::to_string(cell.height)});
                       }),
        AxisRow(AxisId::depth, "depth", "Depth")
            .numeric()
            .always_shown()
            .option("-d,--depths", "BPP,...", "Depths in bits per pixel, comma-separated")
            .defaults({"8", "16", "32"})
            .context_key("depths")
            .text([](const Cell &cell) { return std::to_string(cell.depth); })
            .set(set_depth)
            .label("{} bpp")
            .key_format("{}bpp")
            .summary_fields({{"depth", true}})
            .arguments(2,
                       [](const Cell &cell, std::vector<std::string> *out) {
                           // Ranks place the arguments independently of the table's order: flags
                           // 0, size 1, depth 2, sprites 3. A cell of hw, 640x480, 16 bpp and 1000
                           // sprites therefore reads -hw -width 640 -height 480 -bpp 16 1000, with
                           // the bare count last.
                           out->insert(out->end(), {"-bpp", std::to_string(cell.depth)});
                       })
            .series_title(InSeriesTitle::always_as_label, 1),
        AxisRow(AxisId::flags, "flags", "Flags")
            .option("-f,--flags", "SET,...", "Flag sets: none, or hw, flip, fast, fullscreen joined by '+'")
            .defaults({"none"})
            .context_key("flag_sets")
            .text([](const Cell &cell) { return flag_set_name(cell.flags); })
            .set(set_flags)
            .label("flags {}")
            .summary_fields({{"flags", false}})
            .arguments(0, flag_arguments),
        AxisRow(AxisId::sprites, "sprites", "Sprites")
            .numeric()
            .always_shown()
            .option("-n,--counts", "N,...", "Sprite counts, comma-separated")
            .defaults({"100", "1000", "10000"})
            .context_key("sprite_counts")
            .text([](const Cell &cell) { return std::to_string(cell.sprites); })
            .set(set_sprites)
            .label("{} sprites")
            .summary_fields({{"sprites", true}})
            .arguments(3, [](const Cell &cell,
                             std::vector<std::string> *out) { out->push_back(std::to_string(cell.sprites)); })
            .series_title(InSeriesTitle::never),
    };
}

} // namespace

const std::vector<std::string> &video_driver_names()
{
    static const std::vector<std::string> names = {"dummy", "x11", "xvfb"};
    return names;
}

// Built on the first call and never changed afterwards, so references and pointers to its rows,
// such as those find_axis returns, stay valid until the program's static objects are destroyed.
const std::vector<Axis> &axes()
{
    static const std::vector<Axis> table = [] {
        std::vector<Axis> rows = make_table();
        // Indexes are assigned here and not in the rows, so they can't disagree with the
        // positions. varying_axes relies on this when it appends one entry per row and lets
        // callers look it up by index.
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].index = i;
        return rows;
    }();
    return table;
}

const Axis &axis(AxisId id)
{
    static const std::vector<const Axis *> by_id = [] {
        std::vector<const Axis *> rows(static_cast<std::size_t>(AxisId::none) + 1, nullptr);
        for (const Axis &row : axes())
            rows[row.index] = &row;
        return rows;
    }();
    return *by_id[static_cast<std::size_t>(id)];
}

// Compares contents, not pointers, and matches exactly: "size" finds a row, while "Size", which is
// its header, does not. The pointer belongs to the table and must not be freed.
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

// Always returns one part per field, or the whole text as a single part when the row has fewer
// than two fields. For size, "640x480" is cut at position 3 into "640" and "480". It doesn't check
// that the parts are numbers.
std::vector<std::string> field_texts(const Axis &row, const std::string &text)
{
    if (row.fields.size() < 2)
        return {text};
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs for every field but the last, which takes whatever remains. Extra joiners therefore end
    // up in the last part: "1x2x3" gives "1" and "2x3".
    for (std::size_t i = 0; i + 1 < row.fields.size(); ++i) {
        std::size_t at = text.find(row.joiner, start);
        parts.push_back(text.substr(start, at - start));
        // Without a joiner the substr above has taken the rest of the text, and start moves to the
        // end so that later parts come out empty: "640" gives "640" and "". Adding 1 to npos would
        // wrap to 0 and repeat the text from its beginning.
        start = at == std::string::npos ? text.size() : at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The inverse of field_texts: "640" and "480" become "640x480". The joiner goes before every part
// but the first, so a single part comes back unchanged and a row's zero joiner never gets into the
// text. No parts give an empty string.
std::string joined_fields(const Axis &row, const std::vector<std::string> &parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? std::string(1, row.joiner) : "") + parts[i];
    return text;
}

std::string axis_label(const Axis &row, const Cell &cell)
{
    // The format comes from the table at run time, so fmt can't check it while compiling and
    // fmt::runtime has to say so. A malformed label throws when it is first used.
    return fmt::format(fmt::runtime(row.label), row.text(cell));
}

std::string axis_key_text(const Axis &row, const Cell &cell)
{
    // Rows that set no key_format use "{}", so their key text is the plain value, such as 640x480;
    // depth is the one row that adds a unit.
    return fmt::format(fmt::runtime(row.key_format), row.text(cell));
}

// Compares values by their text, which covers an axis kept in two members of Cell: 640x480 and
// 640x400 differ as sizes though their widths agree. With no cells or one cell, every entry is
// false.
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
