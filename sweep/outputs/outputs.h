// The sweep's outputs as one list. An entry names the files it may leave in
// the output directory and writes them from the sweep's results and its
// model; writing, --force's recognition of the sweep's own files and the
// "Output:" line all iterate the list. Adding an output is an entry here.
#ifndef SPRITEBENCH_SWEEP_OUTPUTS_H
#define SPRITEBENCH_SWEEP_OUTPUTS_H

#include <ostream>
#include <string>
#include <vector>

#include "sweep/model/results.h"

namespace sweep {

// What an entry wrote: the files to name on the "Output:" line, or why it
// wrote nothing (e.g. no gnuplot), said as "no NAME: NOTE".
struct OutputWritten {
    std::vector<std::string> files;
    std::string note;
};

// What an output is written from: the model alone, which merge joins from
// the shards' summaries, or every run's record, which it joins by itself.
enum class WrittenFrom { model, every_run };

struct OutputEntry {
    const char *name; // for the note: "plot", "frame-time plot"
    // Every file or directory it may leave in the output directory, by name.
    std::vector<std::string> files;
    // Writes them into dir; throws Error, naming the file, when one cannot
    // be written.
    OutputWritten (*write)(const std::string &dir, const SweepResults &results, const SweepSummary &summary);
    WrittenFrom from = WrittenFrom::model;
};

// In the order they are written and named on the "Output:" line.
const std::vector<OutputEntry> &sweep_outputs();

// Which of the list a writer writes: all of it after a sweep's runs, or
// after a merge those from the model alone (it joins the others itself).
enum class OutputsOf { sweep, merge };

/*
 * Writes the entries of the list into dir, each entry's note on err
 * ("spritebench-sweep: no plot: NOTE"), and returns the files they wrote
 * in the list's order, for the "Output:" line.
 */
std::vector<std::string> write_outputs(OutputsOf which, const std::string &dir, const SweepResults &results,
                                       const SweepSummary &summary, std::ostream &err);

// The directory of the probe's frame-time files, one per run.
extern const char *const frame_times_dir;

// The directory of a counted sweep's callgrind files: CELL/callgrind.out.run-N.
extern const char *const callgrind_dir_name;

/*
 * Whether an entry of the output directory is one of the sweep's files, or
 * the temporary ".NAME.*" file of a sweep that was killed while writing
 * NAME: --force removes these and nothing else.
 */
bool is_sweep_output(const std::string &name);

// "Output: DIR (FILE, FILE)", or with an aside "Output: DIR (FILE, FILE; ASIDE)".
std::string output_line(const std::string &dir, const std::vector<std::string> &files,
                        const std::string &aside = "");

} // namespace sweep

#endif
