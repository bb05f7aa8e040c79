// The axes of a sweep's matrix as one table. A row says how an axis's
// values are given and checked, how a value is written in a key, a column,
// a sentence and a summary, whether its values run back to back in a round,
// and how a cell's value reaches the benchmark. The command line, the plan,
// every output, the summary reader and compare --by read the table; adding
// an axis of plain values is a row in axes.cpp and a field in Cell.
#ifndef SPRITEBENCH_SWEEP_AXES_H
#define SPRITEBENCH_SWEEP_AXES_H

#include <cstddef>
#include <string>
#include <vector>

namespace sweep {

// One configuration of the benchmark: a value of every axis.
struct Cell {
    std::string runtime;
    std::string driver;
    int width;
    int height;
    int depth;
    unsigned flags;
    int sprites;
    // The benchmark's and the sprite image's names when the sweep has
    // several, empty when it has one: the keys of a sweep of one benchmark
    // and one image stay its configuration.
    std::string benchmark = {};
    std::string image = {};
};

// The rows that code names, each by the id its row carries (axes_test
// holds every id to one row). A row that nothing names leaves it none.
enum class AxisId { benchmark, image, runtime, driver, size, depth, flags, sprites, none };

// How a cell's value reaches a run. The sweep's set-up resolves the values
// given as files or directories; the others become arguments.
enum class Reaches {
    executable,   // the benchmark run
    sprite_image, // the file copied to "icon.bmp" in the run's directory
    library_path, // LD_LIBRARY_PATH names the runtime's directory
    video_driver, // SDL_VIDEODRIVER, and DISPLAY where it has one
    arguments,    // the benchmark's command line
};

// How a series' title in the plot names the axis's value: where it varies
// among the cells, always (as its text or its label in a sentence), or
// never (the sprite count, which a series runs over).
enum class InSeriesTitle { where_varying, always_as_text, always_as_label, never };

// A key of a cell in summary.json; whole numbers are written as numbers.
struct SummaryField {
    const char *key;
    bool whole_number;
};

// A row of the table; axes.cpp writes each through AxisRow, field by
// field under its name, and a field it leaves out keeps the default here.
struct Axis {
    AxisId id = AxisId::none;
    // Its place in the table, in the order keys and tables write the axes:
    // where what is kept per axis (values, columns, a mask's bits) keeps it.
    std::size_t index = 0;
    const char *name = "";   // for compare --by, and the word in messages
    const char *header = ""; // a table's column
    bool numeric = false;    // its column is right-aligned, its context values numbers
    // Values run back to back in a round, so compare --by pairs them.
    bool paired = false;
    // One value leaves it out of keys and tables (the cell holds "").
    bool named_when_several = false;
    // A Markdown table shows it even when it does not vary.
    bool always_shown = false;

    // The command line: a comma-separated list, or repeated [NAME=]PATH.
    const char *option = "";
    const char *type_name = "";
    const char *help = "";
    bool list = true;
    std::vector<std::string> defaults = {}; // empty: set-up chooses
    const char *context_key = nullptr;      // the values as given, in the summary's context; or nullptr

    // The value as keys, columns and --by write it: "640x480", "hw+flip".
    std::string (*text)(const Cell &cell) = nullptr;
    // Sets the cell's value from its text; throws Error with one line
    // naming a value that is not one.
    void (*set)(Cell *cell, const std::string &text) = nullptr;
    // In a sentence: "{} bpp", "flags {}".
    const char *label = "{}";
    // In a key: "{}bpp".
    const char *key_format = "{}";
    // Its keys in a summary's cell: the text's parts split at joiner ("x").
    std::vector<SummaryField> fields = {};
    char joiner = 0;
    // The first summary version whose cells always have its keys: a cell
    // of an earlier one without them keeps Cell's default.
    int since_version = 1;
    // In a series' title, placed by title_place, lowest first (the table's
    // order within one): benchmark and image 0, depth 1, runtime 2, and by
    // default 3.
    InSeriesTitle in_series_title = InSeriesTitle::where_varying;
    int title_place = 3;

    Reaches reaches = Reaches::arguments;
    // The benchmark's arguments for the value (Reaches::arguments only),
    // placed among the other axes' by argument_rank, lowest first.
    int argument_rank = 0;
    void (*arguments)(const Cell &cell, std::vector<std::string> *out) = nullptr;
};

const std::vector<Axis> &axes();
// The values of the driver axis.
const std::vector<std::string> &video_driver_names();
// The row that carries the id (not none).
const Axis &axis(AxisId id);
// nullptr when no axis has the name.
const Axis *find_axis(const std::string &name);
// "benchmark, image, runtime, ..." for messages and help.
std::string axis_names();

// A value's text split into its summary fields, and joined back.
std::vector<std::string> field_texts(const Axis &row, const std::string &text);
std::string joined_fields(const Axis &row, const std::vector<std::string> &parts);

// The value in a sentence: "16 bpp".
std::string axis_label(const Axis &row, const Cell &cell);

// The value as a key writes it: "16bpp".
std::string axis_key_text(const Axis &row, const Cell &cell);

// The bit of an axis in a set of axes left out of a key.
inline unsigned axis_bit(const Axis &row)
{
    return 1u << row.index;
}
inline unsigned axis_bit(AxisId id)
{
    return axis_bit(axis(id));
}

// Which axes take more than one value among the cells, by Axis::index.
std::vector<bool> varying_axes(const std::vector<Cell> &cells);

} // namespace sweep

#endif
