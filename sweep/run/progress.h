// Progress of a sweep on its error stream: one updating line on a terminal,
// one plain line per run elsewhere.
#ifndef SPRITEBENCH_SWEEP_PROGRESS_H
#define SPRITEBENCH_SWEEP_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "sweep/plan/matrix.h"
#include "sweep/plan/schedule.h"
#include "sweep/run/runner.h"

namespace sweep {

struct Progress {
    bool terminal = false;
    int total_runs = 0;
    int cell_count = 0;
    int warmups = 0;
    int runs = 0;
    int done = 0;
    bool line_open = false; // an updating line is on the terminal, without its line end
    std::chrono::steady_clock::time_point start;
};

Progress start_progress(bool terminal, int total_runs, int cell_count, int warmups, int runs);

/*
 * The line after the done-th run, without its line end: the counter, the
 * frame rate (or what became of the run) and the time left first, then
 * which run of which cell it was. Given a width above 0, the line is kept
 * below it by shortening its end, the cell's name, with "…". A counted
 * run gives what it counted (measured: "2561700 estimated cycles a frame")
 * in place of its virtual clock's frame rate.
 */
std::string progress_text(const Progress &progress, const ScheduledRun &run, const Cell &cell,
                          const RunResult &result, double seconds_left, std::size_t width = 0,
                          const std::string &measured = "");

// A failed run's reason with the first line of its stderr.txt, when that
// says more: "exit status 2: Couldn't set 640x480 video mode: ...".
std::string failure_text(const std::string &reason, const std::string &stderr_line);

// Writes the line after a run to err, which is the terminal when
// progress.terminal says so.
void report_progress(std::ostream &err, Progress *progress, const ScheduledRun &run, const Cell &cell,
                     const RunResult &result, const std::string &measured = "");

// Ends the updating line on a terminal.
void finish_progress(std::ostream &err, const Progress &progress);

// "1h02m", "4m05s", "12s".
std::string duration_text(double seconds);

} // namespace sweep

#endif
