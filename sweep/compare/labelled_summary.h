// The summaries compare reads: each with its label, described in a line,
// and with its runs taken from the measure compared.
#ifndef SPRITEBENCH_SWEEP_COMPARE_LABELLED_SUMMARY_H
#define SPRITEBENCH_SWEEP_COMPARE_LABELLED_SUMMARY_H

#include <string>

#include "sweep/model/context.h"
#include "sweep/summary/reader.h"

namespace sweep {

struct LabelledSummary {
    std::string label;
    SummaryFile summary;
};

// "LABEL=FILE" or "FILE" (labelled by its path); the file is read.
LabelledSummary read_labelled(const std::string &text);

/*
 * The summary with each cell's runs taken from the measure's per-run
 * values instead of its frame rates: their reciprocals where less is
 * better, so that every ratio, interval and verdict reads as for frame
 * rates (below 1 worse). Throws Error naming the measures when there is no
 * such one, and naming the file and cell when a cell with runs holds none
 * of its values (frame times need --frame-times, and a summary of this
 * version).
 */
LabelledSummary on_measure(LabelledSummary file, const std::string &measure);

// The file's label and path, machine, SDL versions and start, one line.
std::string describe(const LabelledSummary &file);

// "system 1.2.15, sdl12-compat ?": each runtime with its version.
std::string runtime_versions(const SweepContext &context);

} // namespace sweep

#endif
