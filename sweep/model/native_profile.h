// Where a sampled run's native time went: shares of its samples by
// library, by function and by the SDL call the program made.
#ifndef SPRITEBENCH_SWEEP_MODEL_NATIVE_PROFILE_H
#define SPRITEBENCH_SWEEP_MODEL_NATIVE_PROFILE_H

#include <cstdint>
#include <string>
#include <vector>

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

// What the sampler is, as summary.json names it.
constexpr const char *native_sampler_name = "perf record -e cpu-clock:u --call-graph dwarf";

} // namespace sweep

#endif
