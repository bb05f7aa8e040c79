// This machine as the sweep's context records it: CPU model, cores, kernel
// and system.
#ifndef SPRITEBENCH_SWEEP_MACHINE_FACTS_H
#define SPRITEBENCH_SWEEP_MACHINE_FACTS_H

#include "sweep/model/context.h"

namespace sweep {

MachineFacts machine_facts();

} // namespace sweep

#endif
