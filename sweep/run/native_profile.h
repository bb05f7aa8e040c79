// Native profiles: one timed run sampled by `perf record` on the CPU clock
// with its call chains, read into shares of the sampled time by library, by
// function and by the SDL call the program made.
#ifndef SPRITEBENCH_SWEEP_NATIVE_PROFILE_H
#define SPRITEBENCH_SWEEP_NATIVE_PROFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/run/runner.h"

namespace sweep {

// Shares are fractions of the run's sampled time, from 0 to 1: ratios
// within one run, which hold while the machine's speed changes under it.
struct NativeFunctionShare {
    std::string function;   // "[unknown]" where the library has no symbol for it
    std::string library;    // the file name of its executable or library
    double self = 0.0;      // the samples in it
    double inclusive = 0.0; // the samples with it anywhere on the call chain
};

struct NativeLibraryShare {
    std::string library;
    double self = 0.0;
};

// An SDL function the program's own code called, with all it called.
struct NativeSdlCall {
    std::string function;
    std::string library; // the SDL library that holds it
    double inclusive = 0.0;
};

struct NativeProfile {
    std::uint64_t samples = 0; // in the frame loop's stretch of time
    double seconds = 0.0;      // the CPU time they stand for
    // The share of the samples whose call chain was unwound back to main;
    // the SDL calls are found only in those.
    double whole_chains = 0.0;
    // Where the unwinding of the others stopped: the leaf functions of
    // those samples, dearest first (at most three), each with its share of
    // all samples as self.
    std::vector<NativeFunctionShare> short_chains;
    std::string program; // the file name of the object holding main, "" when no chain reached it
    std::vector<NativeFunctionShare> functions; // by self, dearest first
    std::vector<NativeLibraryShare> libraries;  // dearest first
    std::vector<NativeSdlCall> sdl_calls;       // dearest first
};

// What the sampler is, as summary.json and the outputs name it.
constexpr const char *native_sampler_name = "perf record -e cpu-clock:u --call-graph dwarf";
// Samples a second of CPU time.
constexpr int native_sample_hz = 1000;

/*
 * The request run under perf record, its samples written to data_file
 * (absolute): the CPU clock of user space (what every Linux has, in a VM
 * too, and what an unprivileged user may sample), with the stack copied at
 * each sample so that perf can unwind it by the libraries' unwind tables,
 * which stripped libraries keep; stamped on CLOCK_MONOTONIC, the clock the
 * runner takes the frame loop's start and end on.
 */
RunRequest under_perf(const RunRequest &request, const std::string &perf, const std::string &data_file);

// The arguments of `perf script` that print what parse_perf_script reads.
std::vector<std::string> perf_script_arguments(const std::string &data_file);

/*
 * Reads perf script's text (a header line "comm tid time: period" per
 * sample, then its call chain, leaf first, one "address symbol (object)"
 * a line) into a profile of the samples stamped from `from` to `to`
 * (seconds of CLOCK_MONOTONIC; to <= from takes every sample).
 * profile_functions bounds the functions kept. An SDL call is the
 * outermost frame of a chain in an SDL library (file name starting
 * "libSDL") or named SDL_ (the probe's wrappers) that the program's own
 * code called; a wrapper is listed under the SDL library its call of the
 * same name reaches. Throws Error when the text is not perf script's.
 */
NativeProfile parse_perf_script(const std::string &text, double from, double to, int profile_functions);

} // namespace sweep

#endif
