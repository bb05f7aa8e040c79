// A cost model of counted work: a frame's native time as a weighted sum of
// terms of its count, the weights fitted to one machine's timed runs, and
// the leave-one-out arithmetic that says how well it predicts a cell it was
// not fitted to.
#ifndef SPRITEBENCH_SWEEP_COST_MODEL_H
#define SPRITEBENCH_SWEEP_COST_MODEL_H

#include <string>
#include <vector>

#include "sweep/model/counted_cell.h"

namespace sweep {

/*
 * A term of a model is a counted measure by name (instructions,
 * mispredicts: the counted rows of the table of measures), or "library:FILE", the
 * estimated cycles a frame of that library's own code, or "library:*",
 * those of every library no other term of the model names, or
 * "call:FUNCTION:LIBRARY", the estimated cycles a frame of the program's
 * calls to that SDL function with all they ran. A term ending in
 * "@DEPTHbpp" ("call:SDL_UpperBlit:libSDL-1.2.so.0@8bpp") is that term in
 * the cells of that depth and 0 in the others.
 */
constexpr const char *library_term_prefix = "library:";
constexpr const char *other_libraries_term = "library:*";
constexpr const char *call_term_prefix = "call:";

/*
 * Seconds a frame = the sum of weight x term; each weight is 0 or more, so
 * no work makes a frame cheaper.
 */
struct CostModel {
    std::string name;
    std::vector<std::string> terms;
    std::vector<double> weights; // seconds per unit of the term, one per term
};

// The fitted model's name: a weight per library, each the native seconds one of
// its estimated cycles takes on the machine.
constexpr const char *library_model_name = "per_library";
// The model by SDL call and depth: a weight for each SDL call the program
// makes, per library and per depth (each depth's blitters and fills run at
// their own speed here), and one for the program's own code per depth.
constexpr const char *call_model_name = "per_call_depth";

/*
 * The SDL calls whose counted cost is not the machine's: sdl12-compat
 * presents from its event calls, at most about 66 times a second by the
 * real clock, while a counted run's virtual clock moves a 60th of a second
 * a frame and so presents every frame. A native frame faster than that
 * spends under 1 % of its time there (tools/measure/paced-presents.sh).
 */
bool paced_by_the_clock(const std::string &function);

// The value of the model's term i in a cell. Throws Error for an unknown measure.
double term_value(const CostModel &model, std::size_t i, const CountedCell &cell);
// The modelled seconds of one of the cell's frames.
double modelled_cost(const CostModel &model, const CountedCell &cell);
// Whether a term the model weighs above 0 counts anything in the cell: a
// model by depth or by call prices nothing of a depth, library or call it
// was not calibrated on, and its 0 would read as free.
bool covers(const CostModel &model, const CountedCell &cell);

/*
 * The terms of the per-library model for a set of cells: each library that
 * takes at least 1 % of some cell's estimated cycles, by name, dearest first
 * over the cells, then "library:*" for the rest.
 */
std::vector<std::string> library_terms(const std::vector<CountedCell> &cells);
// That share, in percent: a library below it in every cell has too little
// of the frames for its own weight to be fitted.
constexpr double library_term_percent = 1.0;

/*
 * The terms of the per-call model: for each depth of the cells, each SDL
 * call (in its library) that takes at least 1 % of some cell's estimated
 * cycles at that depth, dearest first, the calls paced by the clock left
 * out, then the program's own code at that depth.
 */
std::vector<std::string> call_terms(const std::vector<CountedCell> &cells);
// Each depth's weights come from its own cells: one left out must leave
// another of its depth to predict it.
constexpr int call_model_cells_per_depth = 2;

/*
 * Non-negative least squares, Lawson and Hanson's active set: the x >= 0
 * that minimises |A x - b|, A given by rows. Columns that are all zero, or
 * that depend on the others, get 0. Throws Error for rows of unequal length
 * or a b of another size.
 */
std::vector<double> non_negative_least_squares(const std::vector<std::vector<double>> &rows,
                                               const std::vector<double> &b);

/*
 * The weights of the terms that fit the cells' seconds a frame best by
 * relative error: every cell counts alike, whether its frame takes 20
 * microseconds or 20 milliseconds, as in the ratios a user compares.
 * Throws Error when there are no cells, a term is unknown or a time is not
 * above 0.
 */
CostModel fit_cost_model(const std::string &name, const std::vector<std::string> &terms,
                         const std::vector<CountedCell> &cells, const std::vector<double> &seconds);

/*
 * Each cell's seconds a frame as the model fitted to all the other cells
 * predicts it: what the model says of a cell it has not seen.
 */
std::vector<double> leave_one_out(const std::vector<std::string> &terms, const std::vector<CountedCell> &cells,
                                  const std::vector<double> &seconds);

} // namespace sweep

#endif
