// A cell's counted profile and its native one side by side: the rows the
// terminal, summary.md and the report page show, each a name with the
// counted share of the frame's estimated cycles beside the native share of
// the sampled time.
#ifndef SPRITEBENCH_SWEEP_NATIVE_PROFILE_TEXT_H
#define SPRITEBENCH_SWEEP_NATIVE_PROFILE_TEXT_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/results/results.h"

namespace sweep {

struct SideBySideRow {
    std::string name;              // the function, or the library for a library's row
    std::string library;           // "" for a library's row
    std::optional<double> counted; // share from 0 to 1, none where the counted profile does not name it
    std::optional<double> native;  // the same of the sampled time
};

/*
 * The SDL calls of both profiles, matched by function and library, the
 * native share's order first and the calls only counted after them; the
 * libraries by their own (self) share; the functions by their self share,
 * those the native profile names first and then the counted profile's
 * top ones it does not. A cell without counts has native shares only.
 */
std::vector<SideBySideRow> side_by_side_calls(const CellOutcome &cell);
std::vector<SideBySideRow> side_by_side_libraries(const CellOutcome &cell);
std::vector<SideBySideRow> side_by_side_functions(const CellOutcome &cell, size_t most);

/*
 * Where perf's unwinding stopped short of main for 1 % of the samples or
 * more: "perf could not unwind 23.6 % of the samples, stopping in
 * __memmove_avx512_unaligned_erms (libc.so.6) 23.6 %; the SDL calls'
 * shares are at least those shown"; "" otherwise.
 */
std::string short_chains_text(const NativeProfile &profile);

// "54.5" or "–".
std::string share_text(const std::optional<double> &share);

/*
 * Per cell with a native profile, a heading line and three Markdown
 * tables (SDL calls, libraries, top functions) of the counted and native
 * shares side by side, and per cell that has none though it was asked,
 * why; "" when no cell asked for one. For the terminal and summary.md.
 */
std::string native_profile_markdown(const SweepSummary &summary);

} // namespace sweep

#endif
