// One sweep as the history keeps it: where it came from, its machine and
// benchmarks, and each cell's measures with their intervals, taken from a
// summary through the sweep's summary reader.
#ifndef SPRITEBENCH_SWEEP_HISTORY_ENTRY_H
#define SPRITEBENCH_SWEEP_HISTORY_ENTRY_H

#include <string>
#include <vector>

#include "sweep/model/context.h"
#include "sweep/run/benchmarks.h"

namespace sweep {

// A measure of one cell in one sweep: its value and the interval it is
// known within (for wall-clock measures the 95 % interval of the median of
// the runs, for counted ones the spread of the runs).
struct MeasureValue {
    std::string name; // as the table of measures names it: fps, instructions, ...
    std::string unit;
    bool larger_is_better = true;
    bool counted = false; // an exact count, not a wall-clock figure
    // A wall-clock ratio to a reference benchmark run in the same rounds of
    // the same sweep: the machine's drift between sweeps cancels out.
    bool paired = false;
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
    int runs = 0;
};

struct CellValues {
    std::string cell;   // the cell's key, as in the summary
    std::string status; // "ok", "failed", "incomplete"
    std::vector<MeasureValue> measures;
    std::string image_sha256 = {}; // of the cell's sprite image; "" where the summary gives none
};

struct SweepEntry {
    std::string source;         // the summary's path as given
    std::string summary_text;   // the whole summary.json as read
    std::string summary_sha256; // of summary_text
    std::string started;        // when the sweep started, ISO 8601 UTC, or ""
    std::string machine;        // host name and CPU model
    std::string mode;           // "counted" or "wall-clock"
    // What its values must share with another sweep's to be compared:
    // measuring_setup() of its context.
    std::vector<SetupFact> setup;
    std::vector<Benchmark> benchmarks;
    std::vector<CellValues> cells;
};

// A summary's path, or a sweep's directory holding summary.json.
std::string summary_path_of(const std::string &argument);

/*
 * Reads and checks a summary; throws Error with one line naming the file.
 * With a reference benchmark (which the summary must list, beside others),
 * each cell of another benchmark also gets fps_ratio: the Hodges-Lehmann
 * estimate of its frame rate over the reference's, paired by round, with
 * its 95 % interval, as compare --by benchmark gives it.
 */
SweepEntry entry_from_summary(const std::string &path, const std::string &reference = "");

// The same from a summary's text, path naming it in messages.
SweepEntry entry_from_text(const std::string &path, const std::string &text, const std::string &reference = "");

// A set-up as the store keeps it (a JSON array of [what, value] pairs) and back;
// text that is not one gives no facts.
std::string setup_text(const std::vector<SetupFact> &setup);
std::vector<SetupFact> setup_from_text(const std::string &text);

// The measure of a cell's frame rate over the reference's.
extern const char *const ratio_measure;

// "counted", "paired" or "wall-clock", as the store writes it.
const char *measure_kind(const MeasureValue &measure);

// The 95 % interval of a median from its runs' order statistics (the
// binomial interval; distribution-free). Fewer than 6 runs cannot reach
// 95 %: the interval is then their range.
void median_interval(const std::vector<double> &runs, double *low, double *high);

} // namespace sweep

#endif
