// Flag sets and screen sizes as the command line and the summaries write
// them.
#ifndef SPRITEBENCH_SWEEP_VALUES_H
#define SPRITEBENCH_SWEEP_VALUES_H

#include <optional>
#include <string>
#include <vector>

namespace sweep {

// Benchmark flags, as bits so that a set has one canonical order.
enum BenchmarkFlag : unsigned {
    flag_hw = 1u << 0,
    flag_flip = 1u << 1,
    flag_fast = 1u << 2,
    flag_fullscreen = 1u << 3,
};

struct ScreenSize {
    int width;
    int height;
};

// Which run of a cell the frame-time trace shows.
enum class TraceKind { slowest, median, run };
struct TraceChoice {
    TraceKind kind = TraceKind::slowest;
    int run = 0; // for TraceKind::run: the cell's run, counted from 1
};

struct FlagWord {
    unsigned bit;
    const char *name;
};

// The benchmark's flags in their canonical order.
const std::vector<FlagWord> &flag_words();

// "hw+flip" style names ("none" for the empty set); parse_flag_set also
// takes "-hw" and "" and gives nothing for a word it does not know.
std::string flag_set_name(unsigned flags);
std::optional<unsigned> parse_flag_set(const std::string &text);

// A whole number of int's range; throws Error, naming it as `what`, when
// the text is not one.
long whole_number(const std::string &text, const char *what);

// "640x480"; nothing unless both sides are whole numbers from 1 to 16384.
std::optional<ScreenSize> parse_screen_size(const std::string &text);

} // namespace sweep

#endif
