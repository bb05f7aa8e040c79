// What one counted run gave: its counts per frame and where its frames'
// cost went, by function, library and SDL call.
#ifndef SPRITEBENCH_SWEEP_COUNTED_RUN_H
#define SPRITEBENCH_SWEEP_COUNTED_RUN_H

#include <cstdint>
#include <string>
#include <vector>

namespace sweep {

// The counts of a stretch of frames, per frame.
struct CountedMeasures {
    double instructions = 0.0;
    double data_reads = 0.0;
    double data_writes = 0.0;
    double l1_misses = 0.0; // instruction and data, read and write
    double ll_misses = 0.0; // last level: the accesses that went to memory
    // L1 hits + 5 x last-level hits + 35 x memory accesses.
    double estimated_cycles = 0.0;
    // Conditional and indirect branches, and those of them the simulated
    // predictor got wrong.
    double branches = 0.0;
    double mispredicts = 0.0;
};

// One function's cost per frame, in estimated cycles.
struct FunctionCost {
    std::string function;
    std::string library; // the file name of its executable or library
    double self = 0.0;
    double inclusive = 0.0;
};

/*
 * One SDL function the program's own code calls, per frame: how often, and
 * the estimated cycles of those calls with everything they called (in SDL,
 * in sdl12-compat's SDL2, in libc), named as the program calls it even
 * where the library below is stripped.
 */
struct SdlCallCost {
    std::string function;
    std::string library; // the SDL library that holds it
    double calls = 0.0;
    double inclusive = 0.0;
};

struct LibraryCost {
    std::string library;
    double self = 0.0; // estimated cycles per frame of all its functions
};

struct CountedRun {
    std::uint64_t frames = 0;
    CountedMeasures per_frame;
    std::vector<FunctionCost> functions; // every function that cost anything, dearest first
    std::vector<LibraryCost> libraries;  // dearest first
    std::vector<SdlCallCost> sdl_calls;  // dearest first
    std::string program;                 // the file name of the object holding main, "" if none did
    std::string file;                    // the dump, as kept
};

} // namespace sweep

#endif
