// Helpers of the history's tests: summaries written by the sweep's own
// writer from typed results, and running the history subcommand.
#ifndef SPRITEBENCH_SWEEP_TESTS_HISTORY_SUPPORT_H
#define SPRITEBENCH_SWEEP_TESTS_HISTORY_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "sweep/model/context.h"
#include "tests/support/process_support.h"

// A cell of 640x480 at 8 bpp on the dummy driver, with these runs' rates.
struct SummaryCellSpec {
    int sprites;
    std::vector<double> rates;  // one per round
    std::string benchmark = {}; // with several, each cell names one
    // Counted: each run's instructions per frame (the other counts follow
    // from them); a sweep of such cells is a counted sweep.
    std::vector<double> instructions = {};
};

// What a summary's context records beyond its start time.
struct SummarySetup {
    std::optional<sweep::CountedFacts> counting = {}; // a counted sweep's set-up
    std::string hostname = "testhost";
    std::string image_sha256 = std::string(64, 'b');
    std::string benchmark_sha256 = std::string(64, 'a'); // of the one "spritebench"
};

// Writes DIR/NAME/summary.json through the sweep's writer; `started` is the
// context's start time. The benchmarks are the ones the cells name, or one
// "spritebench". Returns the sweep directory.
std::string write_test_summary(const TempDir &dir, const std::string &name,
                               const std::vector<SummaryCellSpec> &cells, const std::string &started,
                               const SummarySetup &setup = {});

// Nine runs around a median of `rate`, spread by 1 %.
std::vector<double> runs_around(double rate);

// spritebench-sweep history ARGUMENTS..., in cwd (default: dir).
ProgramRun run_history(const TempDir &dir, const std::vector<std::string> &arguments, const std::string &cwd = "");

#endif
