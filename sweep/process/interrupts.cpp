// The interrupt flag and the handler that sets it.
#include "sweep/process/interrupts.h"

#include <signal.h>

#include <initializer_list>

namespace sweep {

namespace {

volatile std::sig_atomic_t flag = 0;

void note_interrupt(int)
{
    flag = 1;
}

} // namespace

void catch_interrupts()
{
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

bool interrupt_requested()
{
    return flag != 0;
}

const volatile std::sig_atomic_t *interrupt_flag()
{
    return &flag;
}

} // namespace sweep
