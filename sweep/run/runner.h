// One run of the benchmark as a child process: in a fresh temporary
// directory with the sprite image, for a fixed time counted from when its
// frame loop started, ended with SIGTERM and killed when it does not end
// within the timeout; nothing it started is left when it is over.
#ifndef SPRITEBENCH_SWEEP_RUNNER_H
#define SPRITEBENCH_SWEEP_RUNNER_H

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "sweep/machine/native_counters.h"
#include "sweep/model/run_result.h"
#include "sweep/process/process.h"
#include "sweep/run/report.h"

namespace sweep {

struct RunRequest {
    std::string benchmark;
    std::string image;
    std::vector<std::string> arguments;
    // Set on top of the inherited environment; an empty value unsets.
    std::vector<std::pair<std::string, std::string>> environment;
    // When set, the run starts from an empty environment, takes
    // `environment` and then the sweep's variables keep_environment names
    // (sweep/process/process.h); last_variable comes after them all.
    bool clear_environment = false;
    std::vector<std::string> keep_environment;
    std::pair<std::string, std::string> last_variable;
    // Symbolic links made in the run directory before the run: name, target.
    std::vector<std::pair<std::string, std::string>> links;
    double run_seconds = 1.0;
    double timeout_seconds = 5.0;
    // How long the benchmark may take to reach its frame loop.
    double startup_seconds = 30.0;
    // When set, the run ends as soon as this file exists (a capture of the
    // probe's, renamed into place whole), run_seconds being the most it
    // may take to appear.
    std::string end_when_exists;
    // Fixed work: the run ends by itself (after its frames); run_seconds is
    // then how long it may take before it is ended and failed.
    bool ends_by_itself = false;
    // When set, the run's frame rate is timed from the frame ends in the
    // probe's frame log at this path (absolute, or in the run directory),
    // not read from the report, whose clock counts whole milliseconds: a
    // fixed-work run of a few frames lasts only a few of them.
    std::string rate_from_frame_log;
    // A program (--program): it prints no report, so its run time counts
    // from its start, its streams go to stdout.txt and stderr.txt in the
    // run directory, and it runs in directory when that is not "" (the
    // probe's relative paths are then made absolute in the run directory).
    // A run ended by end_when_exists is whole when the probe's frame log
    // gives a rate, however the program then ends.
    bool program = false;
    std::string directory;
    // When it becomes non-zero the run is ended early, as at its time.
    const volatile std::sig_atomic_t *interrupted = nullptr;
    // Count the run with the machine's own counters (a timed run's; a
    // counted one would count valgrind).
    bool native_counters = false;
};

/*
 * Once, before a sweep's first run: this process becomes the reaper of the
 * benchmark's orphans, and run directories that a killed sweep left under
 * the temporary directory are removed (those of running sweeps are locked),
 * with whatever still runs in them.
 */
void prepare_for_runs();

/*
 * A run that cannot be made (no run directory, no image copy, no fork)
 * fails with its reason like one that went wrong. The run's time starts
 * when the benchmark has reported its surfaces, which it does just before
 * its frame loop, once SDL is set up to take SIGTERM as a quit: no SIGTERM
 * is sent before then. A benchmark that reports nothing within
 * startup_seconds is ended and fails with that reason.
 */
RunResult run_benchmark(const RunRequest &request);

const char *outcome_name(RunOutcome outcome);

} // namespace sweep

#endif
