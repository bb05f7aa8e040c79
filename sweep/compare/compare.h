// The compare subcommand: separate sweeps cell by cell, the first as
// baseline, or within one sweep the values of an axis paired by round;
// the table, the warnings, the files it writes and the gate's status.
#ifndef SPRITEBENCH_SWEEP_COMPARE_H
#define SPRITEBENCH_SWEEP_COMPARE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/judging/judgement.h"

namespace sweep {

// compare's outputs as one list: the option naming each file and the text
// it holds, from the comparison itself.
struct CompareOutput {
    const char *option;
    std::string CompareOptions::*path;
    std::string (*text)(const Comparison &comparison);
};
const std::vector<CompareOutput> &compare_outputs();

/*
 * Prints the table and writes the outputs of compare_outputs(); returns 2 when
 * nothing could be compared, 1 when the gate fails, 0 otherwise; throws
 * Error when a file cannot be read or written.
 */
int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err);

} // namespace sweep

#endif
