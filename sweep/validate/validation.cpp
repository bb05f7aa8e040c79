// Names of a validation's verdicts, as its table and JSON write them.
#include "sweep/validate/validation.h"

namespace sweep {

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
    return "missing";
}

} // namespace sweep
