// Starting and stopping the sweep's own Xvfb.
#include "sweep/process/xvfb.h"

#include <csignal>

#include "sweep/error.h"

namespace sweep {

/*
 * Xvfb picks a free display and writes its number and a newline to the
 * -displayfd descriptor once it accepts clients: here its standard output.
 * Without -noreset the server resets when its last client leaves, and the
 * next run, starting at that moment, cannot connect. Should the sweep die,
 * SIGTERM lets the server remove its lock file and socket as it goes.
 */
XvfbServer start_xvfb(int width, int height)
{
    XvfbServer server;
    server.screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    Launch launch;
    launch.program = "Xvfb";
    launch.arguments = {"-displayfd", "1", "-screen", "0", server.screen, "-nolisten", "tcp", "-noreset"};
    launch.out = Output::capture;
    launch.parent_death_signal = SIGTERM;
    server.process = Process(launch);
    if (!server.process.wait_for_output("\n", 10)) {
        server.process.stop(0);
        throw Error("cannot start Xvfb (is the xvfb package installed?)");
    }
    const std::string &number = server.process.out();
    server.display = ":" + number.substr(0, number.find('\n'));
    return server;
}

void stop_xvfb(XvfbServer *server)
{
    if (server->process.started())
        server->process.stop(5);
    server->display.clear();
}

XvfbServer::~XvfbServer()
{
    stop_xvfb(this);
}

} // namespace sweep
