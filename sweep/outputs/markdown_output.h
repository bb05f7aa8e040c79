// The sweep's summary.md: what ran where, and a table of the cells.
#ifndef SPRITEBENCH_SWEEP_MARKDOWN_OUTPUT_H
#define SPRITEBENCH_SWEEP_MARKDOWN_OUTPUT_H

#include <string>
#include <vector>

#include "sweep/model/results.h"
#include "sweep/render/markdown_text.h"

namespace sweep {

// The table alone. Columns for the axes that are not always shown (the
// benchmark, image, driver, screen size and flags) appear only when the
// sweep had more than one of their values.
std::string markdown_table(const SweepSummary &summary);

/*
 * Per counted cell that has them, a line of the SDL calls its program
 * makes, each with its share of the frame's estimated cycles, dearest
 * first ("- cell 2 (...): SDL_UpperBlit 61.8 %, ..."); "" without any.
 */
std::string sdl_call_lines(const SweepSummary &summary);

/*
 * With a cost model (--cost-model): a line naming it, where it was fitted
 * and its measured error, then each counted cell's native µs a frame by it;
 * "" without one.
 */
std::string cost_model_lines(const SweepSummary &summary);
// "per_library (fitted 2027-01-02T08:00:00.000Z on HOST from FILE; its
// leave-one-out error over the calibration's pairs of cells 30.4 % rms,
// 185.4 % at worst, the fixed formula's 50.6 % and 261.9 %)"
std::string cost_model_text(const CostModelFacts &model);

// What a sweep and a merge print after writing their files: the table,
// then, where a summary has them, the SDL calls, the cost model's lines and
// the native profiles, each under its heading.
std::string terminal_tables(const SweepSummary &summary);

// Context lines, the table and the failures, as a whole document.
std::string markdown_document(const SweepSummary &summary);

} // namespace sweep

#endif
