// A validation's verdicts: their names, and each runtime's verdict over the
// frames of a configuration.
#include "sweep/validate/validation.h"

#include <algorithm>

namespace sweep {

// Condenses the comparisons of single captures into one verdict for each pair of configuration and
// runtime, and gives the names and percentage used to report them. runtime_verdicts makes one pass
// over the rows, opening a verdict at a pair's first row and updating it from later ones. The
// other functions are independent of it and keep no state.
const char *verdict_name(CaptureVerdict verdict)
{
    switch (verdict) {
    case CaptureVerdict::same:
        return "same";
    case CaptureVerdict::differs:
        return "differs";
    case CaptureVerdict::missing:
        return "missing";
    }
    // Reached only by a value outside the enumerators.
    return "missing";
}

const char *result_name(RuntimeResult result)
{
    switch (result) {
    case RuntimeResult::identical:
        return "identical";
    case RuntimeResult::differs:
        return "differs";
    case RuntimeResult::missing:
        return "missing";
    }
    return "missing";
}

double differing_percent(const ImageDifference &difference)
{
    // 50 of 200 pixels give 25; an image without pixels gives 0 instead of a division by zero.
    return difference.pixels
               ? 100.0 * static_cast<double>(difference.differing_pixels) / static_cast<double>(difference.pixels)
               : 0.0;
}

std::vector<RuntimeVerdict> runtime_verdicts(const std::vector<CaptureComparison> &comparisons)
{
    std::vector<RuntimeVerdict> verdicts;
    for (const CaptureComparison &row : comparisons) {
        auto found = std::find_if(verdicts.begin(), verdicts.end(), [&](const RuntimeVerdict &verdict) {
            return verdict.configuration == row.configuration && verdict.runtime == row.runtime;
        });
        if (found == verdicts.end()) {
            RuntimeVerdict verdict;
            verdict.configuration = row.configuration;
            verdict.directory = row.directory;
            verdict.reference = row.reference;
            verdict.runtime = row.runtime;
            // Taking the iterator from insert keeps found valid even when the vector reallocates.
            found = verdicts.insert(verdicts.end(), verdict);
        }
        // Missing captures count here too.
        ++found->frames_compared;
        // A first_frame of 0 means no failing frame yet. Rows need not come in frame order: if
        // frame 60 differs and a later row has frame 30 missing, the verdict becomes missing at
        // 30.
        bool earlier = found->first_frame == 0 || row.frame < found->first_frame;
        if (row.verdict != CaptureVerdict::same && earlier) {
            found->result = row.verdict == CaptureVerdict::differs ? RuntimeResult::differs
                                                                   : RuntimeResult::missing;
            found->first_frame = row.frame;
            found->first = row;
        }
    }
    return verdicts;
}

} // namespace sweep
