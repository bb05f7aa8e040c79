// The sweep's cells: one benchmark configuration each, on one runtime and
// one video driver, and the benchmark arguments that ask for it.
#ifndef SPRITEBENCH_SWEEP_MATRIX_H
#define SPRITEBENCH_SWEEP_MATRIX_H

#include <string>
#include <vector>

#include "sweep/cli/options.h"

namespace sweep {

struct Cell {
    std::string runtime;
    std::string driver;
    int width;
    int height;
    int depth;
    unsigned flags;
    int sprites;
    // The benchmark's name when the sweep runs several, empty when it runs
    // one: the keys of a one-benchmark sweep stay its configuration.
    std::string benchmark = {};
};

// Axes a configuration can be written without, to match cells across them.
enum AxisMask : unsigned {
    axis_benchmark = 1u << 0,
    axis_runtime = 1u << 1,
};

// Every combination of the axes, benchmark outermost, then runtime, and
// sprite count innermost; repeated values on an axis are taken once.
std::vector<Cell> build_cells(const MatrixAxes &axes);

// The configuration as one line, the benchmark first where it is named;
// equal for equal cells and used to match cells between sweeps.
std::string cell_key(const Cell &cell);
// The same without the axes in left_out (AxisMask bits).
std::string configuration_key(const Cell &cell, unsigned left_out);

/*
 * For each cell, the number of its pairing group: cells that differ only in
 * the benchmark or the runtime share one, and run back to back in a round.
 */
std::vector<int> pairing_groups(const std::vector<Cell> &cells);

std::vector<std::string> benchmark_arguments(const Cell &cell);

} // namespace sweep

#endif
