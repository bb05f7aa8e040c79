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
};

// Every combination of the axes, runtime outermost and sprite count
// innermost; repeated values on an axis are taken once.
std::vector<Cell> build_cells(const MatrixAxes &axes);

// The configuration as one line; equal for equal cells and used to match
// cells between sweeps.
std::string cell_key(const Cell &cell);

std::vector<std::string> benchmark_arguments(const Cell &cell);

} // namespace sweep

#endif
