// An Xvfb server that the sweep starts for its "xvfb" driver and stops at
// the end.
#ifndef SPRITEBENCH_SWEEP_XVFB_H
#define SPRITEBENCH_SWEEP_XVFB_H

#include <string>

#include "sweep/process/process.h"

namespace sweep {

struct XvfbServer {
    std::string display; // ":99", empty while none runs
    std::string screen;  // "1920x1080x24"
    Process process;

    XvfbServer() = default;
    XvfbServer(XvfbServer &&) = default;
    XvfbServer &operator=(XvfbServer &&) = default;
    ~XvfbServer();
};

// Starts Xvfb on a display number it picks itself; throws Error when it
// cannot be started within a few seconds.
XvfbServer start_xvfb(int width, int height);

// Ends the server (SIGTERM, then SIGKILL after five seconds); a server
// that is not running is left alone.
void stop_xvfb(XvfbServer *server);

} // namespace sweep

#endif
