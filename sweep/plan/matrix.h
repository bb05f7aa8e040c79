// The sweep's cells: one benchmark configuration each, on one runtime and
// one video driver, and the benchmark arguments that ask for it. What the
// axes are is the table in sweep/model/axes.h.
#ifndef SPRITEBENCH_SWEEP_MATRIX_H
#define SPRITEBENCH_SWEEP_MATRIX_H

#include <map>
#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/model/axes.h"

namespace sweep {

// The names the set-up resolved an axis's values to, by how the axis
// reaches a run: the benchmarks', images', runtimes' and video drivers'.
using ResolvedNames = std::map<Reaches, std::vector<std::string>>;

// Every axis's values for build_cells: those given, and for an axis the
// set-up resolves, the names it resolved them to where it has any.
MatrixAxes resolved_axes(MatrixAxes given, const ResolvedNames &resolved);

/*
 * Every combination of the axes, in the table's order: benchmark outermost
 * and sprite count innermost; repeated values on an axis are taken once.
 * An axis named only when several (benchmark, image) with one value leaves
 * the cells' field empty.
 */
std::vector<Cell> build_cells(const MatrixAxes &axes);

// The configuration as one line, the benchmark first where it is named;
// equal for equal cells and used to match cells between sweeps.
std::string cell_key(const Cell &cell);
// The same without the axes in left_out (axis_bit of each).
std::string configuration_key(const Cell &cell, unsigned left_out);

/*
 * For each cell, the number of its pairing group: cells that differ only in
 * paired axes (benchmark, image, runtime) share one, and run back to back
 * in a round.
 */
std::vector<int> pairing_groups(const std::vector<Cell> &cells);

// The axes whose values run back to back, as a mask of axis_bit.
unsigned paired_axes();

std::vector<std::string> benchmark_arguments(const Cell &cell);

} // namespace sweep

#endif
