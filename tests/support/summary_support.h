// Models of sweeps for the tests of pages and plots, passed through the
// sweep's own summary writer and strict reader, so that a key the writer
// renames or drops fails those tests as it would fail compare.
#ifndef SPRITEBENCH_TESTS_SWEEP_SUMMARY_SUPPORT_H
#define SPRITEBENCH_TESTS_SWEEP_SUMMARY_SUPPORT_H

#include <string>
#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/results/results.h"

// A cell of 640x480, no flags, on system's dummy driver.
sweep::Cell test_cell(int depth, int sprites, const std::string &runtime = "system");

// A cell's outcome with these runs, in rounds 0, 1, ...; planned as many.
sweep::CellOutcome test_outcome(const sweep::Cell &cell, std::vector<double> runs,
                                sweep::CellStatus status = sweep::CellStatus::ok);

// A sweep of these cells with a plain context: one benchmark, one image.
sweep::SweepSummary test_sweep(std::vector<sweep::CellOutcome> cells);

// A counted sweep of one cell (32 bpp, 1000 sprites) whose runs counted
// these estimated cycles a frame, at the virtual clock's 60 fps.
sweep::SweepSummary test_counted_sweep(const std::vector<double> &cycles);

// The summary as summary.json holds it: written, then read back.
sweep::SweepSummary round_trip(const sweep::SweepSummary &summary);

// For comparison pages: a cell of "old" against "new", 9 runs a side, with
// this ratio, interval and p (the candidate's median the baseline's times
// the ratio).
sweep::ComparedCell compared_cell(const std::string &configuration, double ratio, double low, double high,
                                  double p, sweep::Verdict verdict, double baseline_median);

// A cell of "old" against "new" whose candidate side failed or is missing,
// for that reason; the baseline ran 9 runs.
sweep::ComparedCell uncompared_cell(const std::string &configuration, sweep::CellState state,
                                    const std::string &reason);

#endif
