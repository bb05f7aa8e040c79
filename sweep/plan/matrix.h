// The sweep's cells: one benchmark configuration each, on one runtime and
// one video driver, and the benchmark arguments that ask for it.
#ifndef SPRITEBENCH_SWEEP_MATRIX_H
#define SPRITEBENCH_SWEEP_MATRIX_H

#include <string>
#include <vector>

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

struct Cell {
    std::string runtime;
    std::string driver;
    int width;
    int height;
    int depth;
    unsigned flags;
    int sprites;
};

struct MatrixAxes {
    std::vector<std::string> runtimes;
    std::vector<std::string> drivers;
    std::vector<ScreenSize> sizes;
    std::vector<int> depths;
    std::vector<unsigned> flag_sets;
    std::vector<int> sprite_counts;
};

// Every combination of the axes, runtime outermost and sprite count
// innermost; repeated values on an axis are taken once.
std::vector<Cell> build_cells(const MatrixAxes &axes);

// "hw+flip" style names ("none" for the empty set); parse_flag_set also
// takes "-hw" and "" and returns false for a word it does not know.
std::string flag_set_name(unsigned flags);
bool parse_flag_set(const std::string &text, unsigned *flags);

// "640x480"; false unless both sides are whole numbers from 1 to 16384.
bool parse_screen_size(const std::string &text, ScreenSize *size);

// The configuration as one line; equal for equal cells and used to match
// cells between sweeps.
std::string cell_key(const Cell &cell);

std::vector<std::string> benchmark_arguments(const Cell &cell);

#endif
