// Helpers for the sweep's tests: fake benchmark scripts, and running a
// program with the shared test support.
#ifndef SPRITEBENCH_SWEEP_TESTS_PROCESS_SUPPORT_H
#define SPRITEBENCH_SWEEP_TESTS_PROCESS_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "sweep/cli/options.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs argv (argv[0] is the program's path) in cwd with the variables set on
// top of this environment (an empty value unsets); killed after
// timeout_seconds.
ProgramRun run_process(const std::vector<std::string> &argv, const Environment &environment,
                       const std::string &cwd, double timeout_seconds = 120.0);

// Writes an executable /bin/sh script.
std::string write_script(const std::string &path, const std::string &body);

std::vector<std::string> lines_of(const std::string &text);

/*
 * A stand-in for the benchmark that behaves like it: it reads -bpp and the
 * sprite count, needs icon.bmp in its directory, fails with status 2 and a
 * line in stderr.txt for a depth under 8, writes its screen's line into
 * stdout.txt as it enters its loop, and on SIGTERM writes a report
 * into stdout.txt whose frame rate is depth * 1000 + sprites, then exits 0.
 * Each start appends "directory driver library-path arguments" to the file
 * named in FAKE_LOG. FAKE_REPORT, when set, is the report instead;
 * FAKE_STDERR, when set, is written into stderr.txt at the start.
 */
std::string write_fake_benchmark(const std::string &path);

/*
 * The shortest run the sweep accepts, as the value of -t: the fake
 * benchmarks' frame rates are fixed, so their sweeps need no longer runs.
 * The run's clock starts when the benchmark has written its screen's line,
 * after its SIGTERM trap is set, so a loaded machine does not cut a run
 * short.
 */
constexpr const char *shortest_run = "0.05";
static_assert(sweep::minimum_run_seconds == 0.05, "shortest_run is the sweep's minimum");

// Alive and not a zombie (a zombie has ended; only its parent has not
// looked yet).
bool alive(pid_t pid);

// Whether pid is gone within seconds (its parent may take a moment).
bool gone_within(pid_t pid, double seconds);

// Every process below pid, children first.
std::vector<pid_t> descendants(pid_t pid);

#endif
