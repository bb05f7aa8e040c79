// An Xvfb server that the sweep starts for its "xvfb" driver and stops at
// the end.
#ifndef SPRITEBENCH_SWEEP_XVFB_H
#define SPRITEBENCH_SWEEP_XVFB_H

#include <string>

#include <sys/types.h>

namespace sweep {

struct XvfbServer {
    pid_t pid = -1;
    std::string display; // ":99"
    std::string screen;  // "1920x1080x24"
};

// Starts Xvfb on a display number it picks itself; throws Error when it
// cannot be started within a few seconds.
XvfbServer start_xvfb(int width, int height);

void stop_xvfb(XvfbServer *server);

} // namespace sweep

#endif
