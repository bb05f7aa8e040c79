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

enum class RuntimeResult { identical, differs, missing };

/*
 * A runtime's verdict on one configuration over every frame compared:
 * identical, or the first frame (in frame order) that differs or that has
 * no capture, with that frame's comparison. The images are those a reader
 * is shown: where it differs the two captures and the difference image,
 * where identical the reference's last frame; none where missing.
 */
struct RuntimeVerdict {
    std::string configuration;
    std::string directory;
    std::string reference;
    std::string runtime;
    RuntimeResult result = RuntimeResult::identical;
    std::uint64_t frames_compared = 0;
    std::uint64_t first_frame = 0; // 0 when identical
    CaptureComparison first;       // the comparison at first_frame
    RgbImage expected;
    RgbImage actual;
    RgbImage marked;
};

struct ValidationResults {
    std::uint32_t placement_seed = 0;
    std::vector<std::uint64_t> frames;
    std::vector<std::string> runtimes;
    std::string input; // the --input script as given, or ""
    // The virtual clock programs ran on: frames a second and its start in
    // seconds since 1970; 0 when no program was validated.
    int virtual_fps = 0;
    long long clock_start = 0;
    std::vector<CaptureComparison> comparisons;
    std::vector<RuntimeVerdict> verdicts;
};

const char *verdict_name(CaptureVerdict verdict);
const char *result_name(RuntimeResult result);

// The share of a comparison's pixels that differ, in percent.
double differing_percent(const ImageDifference &difference);

// Per configuration and runtime, in the order the comparisons first name
// them, the verdict over their frames (without images).
std::vector<RuntimeVerdict> runtime_verdicts(const std::vector<CaptureComparison> &comparisons);

} // namespace sweep

#endif
