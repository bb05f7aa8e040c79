// Joining shards.
#include "sweep/merge.h"

#include "sweep/error.h"

namespace sweep {

int run_merge(const MergeOptions &)
{
    throw Error("merge is not written yet");
}

} // namespace sweep
