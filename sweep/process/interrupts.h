// The sweep's one interrupt flag: SIGINT, SIGTERM and SIGHUP end the
// current run and then the sweep or validation.
#ifndef SPRITEBENCH_SWEEP_INTERRUPTS_H
#define SPRITEBENCH_SWEEP_INTERRUPTS_H

#include <csignal>

namespace sweep {

// Sets the flag on those signals from now on.
void catch_interrupts();
bool interrupt_requested();

// The flag itself, for a run to watch while it waits.
const volatile std::sig_atomic_t *interrupt_flag();

} // namespace sweep

#endif
