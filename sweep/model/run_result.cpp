// Looking up a run's native counts.
#include "sweep/model/run_result.h"

namespace sweep {

bool NativeCounts::has(const std::string &name) const
{
    for (const auto &value : values)
        if (value.first == name)
            return true;
    return false;
}

// Of two entries with the same name the first wins. A stored count of 0 looks like an absent one,
// so ask has() first.
double NativeCounts::of(const std::string &name) const
{
    for (const auto &value : values)
        if (value.first == name)
            return value.second;
    return 0.0;
}

} // namespace sweep
