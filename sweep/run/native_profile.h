// Native profiles: one timed run sampled by `perf record` on the CPU clock
// with its call chains, read into shares of the sampled time by library, by
// function and by the SDL call the program made.
#ifndef SPRITEBENCH_SWEEP_NATIVE_PROFILE_H
#define SPRITEBENCH_SWEEP_NATIVE_PROFILE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sweep/model/native_profile.h"
#include "sweep/run/runner.h"

namespace sweep {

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
 * Where the function holding an address of an object (the file as perf
 * names it, the address in the file's own) starts, if that is known.
 */
using FunctionStart =
    std::function<std::optional<std::uint64_t>(const std::string &object, std::uint64_t address)>;

/*
 * Reads perf script's text (a header line "comm tid time: period" per
 * sample, then its call chain, leaf first, one "address symbol (object)"
 * a line) into a profile of the samples stamped from `from` to `to`
 * (seconds of CLOCK_MONOTONIC; to <= from takes every sample).
 * profile_functions bounds the functions kept. An SDL call is the
 * outermost frame of a chain in an SDL library (file name starting
 * "libSDL") or named SDL_ (the probe's wrappers) that the program's own
 * code called; a wrapper is listed under the SDL library its call of the
 * same name reaches. A frame perf names [unknown] is named by where its
 * function starts, where function_start knows it, as callgrind names a
 * function without a symbol (unnamed_function_name): the samples of one
 * stripped function are then one function, and the same as the counted
 * profile's. Throws Error when the text is not perf script's.
 */
NativeProfile parse_perf_script(const std::string &text, double from, double to, int profile_functions,
                                const FunctionStart &function_start = {});

} // namespace sweep

#endif
