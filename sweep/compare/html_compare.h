// A comparison of sweeps as one self-contained HTML page (compare --html),
// built from the comparison itself.
#ifndef SPRITEBENCH_SWEEP_HTML_COMPARE_H
#define SPRITEBENCH_SWEEP_HTML_COMPARE_H

#include <string>

#include "sweep/judging/judgement.h"

namespace sweep {

/*
 * The page: the files compared and how, the warnings, a forest plot of
 * each compared cell's ratio and confidence interval against the noise
 * band, and a table of every cell with its verdict in colour and in words,
 * including the cells that could not be compared and why. Every text from
 * the comparison is escaped; a cell without a finite ratio shows none, and
 * an interval short of its confidence is not drawn.
 */
std::string comparison_page(const Comparison &comparison);

} // namespace sweep

#endif
