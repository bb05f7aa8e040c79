// The overall line of each candidate: a geometric mean over its compared
// cells, over rounds where the cells share them, with its interval.
#ifndef SPRITEBENCH_SWEEP_COMPARE_OVERALL_H
#define SPRITEBENCH_SWEEP_COMPARE_OVERALL_H

#include <vector>

#include "sweep/judging/judgement.h"

namespace sweep {

/*
 * One line per candidate over its compared cells, as Google Benchmark's
 * compare tool and hyperfine give one: a geometric mean over the cells.
 *
 * Timed on the wall clock, the cells of one sweep share its rounds: a
 * moment of the machine moves every cell run in it, and a whole sweep may
 * run slow. So the line is taken over rounds, not cells: per round the mean
 * over the cells of their log ratios (paired) or of each side's log rates
 * (unpaired), over the rounds every cell ran, and the Hodges-Lehmann
 * estimate and exact interval of those means, as a cell's are of its runs.
 * Between separate sweeps that interval is widened once by drift_percent,
 * the shift of a whole sweep that no number of cells averages away.
 *
 * Counts (cells without rounds) are exact and share nothing: their
 * intervals are taken as independent on the log scale, each end lying from
 * the mean of the estimates by the root of the sum of the cells' squared
 * distances to it, over the count.
 *
 * Cells without an interval at their confidence, or with runs at 0 fps,
 * are left out. paired: the cells' runs pair by round; drift_percent: the
 * widening of the wall-clock interval (separate sweeps only).
 */
std::vector<OverallLine> overall_lines(const std::vector<ComparedCell> &cells, double noise_percent,
                                       bool paired = false, double drift_percent = 0.0, double confidence = 0.95);

} // namespace sweep

#endif
