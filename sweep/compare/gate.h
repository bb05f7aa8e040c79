// compare's gate: the cells that fail it, one line each.
#ifndef SPRITEBENCH_SWEEP_COMPARE_GATE_H
#define SPRITEBENCH_SWEEP_COMPARE_GATE_H

#include <string>
#include <vector>

#include "sweep/judging/judgement.h"

namespace sweep {

/*
 * What fails the gate, one line each: a candidate's cell that failed, is
 * incomplete or missing, and every cell whose interval lies wholly beyond
 * percent slower; with fail_if_inconclusive also every compared cell that
 * is inconclusive or has no interval.
 */
std::vector<std::string> gate_failures(const Comparison &comparison, double percent,
                                       bool fail_if_inconclusive = false);

} // namespace sweep

#endif
