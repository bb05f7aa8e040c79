// What a validation found: per configuration, frame and runtime, how the
// runtime's capture compares with the reference runtime's.
#ifndef SPRITEBENCH_SWEEP_VALIDATION_H
#define SPRITEBENCH_SWEEP_VALIDATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/validate/images.h"

namespace sweep {

enum class CaptureVerdict { same, differs, missing };

struct CaptureComparison {
    std::string configuration; // cell_key without the runtime
    std::string directory;     // of the configuration, relative to the output
    std::uint64_t frame = 0;
    std::string reference; // the first runtime
    std::string runtime;
    CaptureVerdict verdict = CaptureVerdict::missing;
    ImageDifference difference;
    std::string note; // why a capture is missing; the difference image's name
};

struct ValidationResults {
    std::uint32_t placement_seed = 0;
    std::vector<std::uint64_t> frames;
    std::vector<std::string> runtimes;
    std::vector<CaptureComparison> comparisons;
};

const char *verdict_name(CaptureVerdict verdict);

} // namespace sweep

#endif
