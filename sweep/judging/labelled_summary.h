// The summaries compare reads: each with its label, described in a line,
// and whether it holds the measure compared.
#ifndef SPRITEBENCH_SWEEP_JUDGING_LABELLED_SUMMARY_H
#define SPRITEBENCH_SWEEP_JUDGING_LABELLED_SUMMARY_H

#include <string>
#include <vector>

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
 * That every cell with runs holds a value of the measure for each of them,
 * so that compare can pair them by round. Throws Error naming the measures
 * when there is no such one, and naming the file and cell when a cell holds
 * none (frame times need --frame-times, and a summary of this version).
 */
void check_measure(const LabelledSummary &file, const std::string &measure);

// Throws Error naming two of the files when they mix counted and
// wall-clock runs (check_one_kind).
void check_one_kind(const std::vector<LabelledSummary> &files);

// The file's label and path, machine, SDL versions and start, one line.
std::string describe(const LabelledSummary &file);

// "system 1.2.15, sdl12-compat ?": each runtime with its version.
std::string runtime_versions(const SweepContext &context);

} // namespace sweep

#endif
