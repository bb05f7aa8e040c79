// Counted runs: one benchmark run under valgrind's callgrind with a fixed
// simulated cache, and what its dump of the counted frames says per frame.
#ifndef SPRITEBENCH_SWEEP_COUNTED_H
#define SPRITEBENCH_SWEEP_COUNTED_H

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/model/counted_run.h"
#include "sweep/run/runner.h"

namespace sweep {

struct CallgrindFile;

// "valgrind" and the options before the benchmark's command line.
std::vector<std::string> callgrind_command(const CountedOptions &counted, const std::string &dump_dir);

// The variable that pads a counted run's arguments and environment to a
// fixed size, and its value for a request.
constexpr const char *counted_padding_variable = "SPRITEBENCH_STACK_PADDING";
// The name a counted run's program runs by, in its run directory.
constexpr const char *counted_program_link = "spritebench";
std::string stack_padding(const RunRequest &request);

// The request run under callgrind, its dumps going into dump_dir (absolute).
RunRequest under_callgrind(const RunRequest &request, const CountedOptions &counted, const std::string &dump_dir);

/*
 * Finds the dump of the counted frames among the files callgrind left in
 * dump_dir (one per process it followed and dump it made, the probe's
 * dumps among them), takes its counts and keeps it at keep_path, as
 * with_open_calls_counted writes it; dump_dir is removed. Throws
 * Error when there is no such dump or it cannot be read.
 */
CountedRun take_counted_run(const std::string &dump_dir, const std::string &keep_path, std::uint64_t frames);

// The measures from callgrind's nine cache events, divided by frames.
CountedMeasures counted_measures(const std::vector<std::string> &events, const std::vector<std::uint64_t> &values,
                                 std::uint64_t frames);

/*
 * The SDL functions called from the object holding main, from the dump's
 * calls, dearest first: a call counts when its target is in an SDL library
 * (a file name starting "libSDL") or is named SDL_ (the probe's wrappers
 * of SDL's presenting calls, which are named after the library below
 * them); SDL's calls within itself, the probe's and the loader's do not.
 */
std::vector<SdlCallCost> sdl_calls_of(const CallgrindFile &dump, std::uint64_t frames);

// "32768,8,64"
std::string cache_level_text(const CacheLevel &level);

} // namespace sweep

#endif
