// Reading a sweep's summary.json back, strictly, into the model of the
// sweep that every output takes (SweepSummary): for compare, and anything
// that redraws from a summary.
#ifndef SPRITEBENCH_SWEEP_SUMMARY_READER_H
#define SPRITEBENCH_SWEEP_SUMMARY_READER_H

#include <cstddef>
#include <map>
#include <string>

#include "sweep/model/results.h"

namespace sweep {

// A summary as read from a file: its model and where it came from.
struct SummaryFile : SweepSummary {
    std::string path;
};

/*
 * The largest summary read. A cell takes about 0.9 KB with nine runs and
 * 2.5 KB with a hundred (tools/measure/summary-size.sh), so this holds some 27,000
 * cells of a hundred runs; the parsed document takes several times its text
 * in memory, so anything larger is refused rather than read.
 */
constexpr std::size_t largest_summary_bytes = 64u << 20;

/*
 * Throws Error, one line naming the file, when it cannot be read (missing,
 * not a regular file, larger than largest_summary_bytes), is not JSON,
 * nests deeper than a summary can, or is not a summary of a schema version
 * read here (1 to summary_schema_version); and, naming the key as well,
 * when a key read is missing or of another type, a whole number is out of
 * range or fractional, a word is not a known one, two cells have one
 * configuration, a cell repeats a round, or cells name benchmarks or
 * images the summary does not list. Summaries before version 3 may lack
 * what their versions did not always write (the context, the frame times,
 * the surfaces); version 3 must hold everything the sweep writes.
 */
SummaryFile read_summary(const std::string &path);

// The same from text, with path naming it in messages.
SummaryFile summary_from_text(const std::string &path, const std::string &text);

} // namespace sweep

#endif
