// Starting and stopping the sweep's own Xvfb.
#include "sweep/run/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "sweep/error.h"

namespace sweep {

// Runs Xvfb as a child process and learns its display through a pipe: the child execs the server
// with the pipe's write end as -displayfd, and the parent waits up to ten seconds for a line. The
// caller owns the returned pid and must hand it to stop_xvfb, which ends and reaps the process and
// sets pid to -1, so a second stop does nothing.
XvfbServer start_xvfb(int width, int height)
{
    XvfbServer started;
    XvfbServer *server = &started;
    server->screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int pipe_fds[2];
    if (pipe(pipe_fds) < 0) {
        throw Error("cannot start Xvfb: no pipe");
    }
    // Otherwise the child would start with a copy of any unwritten stdio output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // In its own process group the server does not get a terminal's Ctrl-C.
        setpgid(0, 0);
        std::string fd_text = std::to_string(pipe_fds[1]);
        // Without -noreset the server resets when its last client leaves,
        // and the next run, starting at that moment, cannot connect.
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", server->screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a child that dies gives end of file at once instead of a
    // ten-second wait.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        throw Error("cannot start Xvfb: fork failed");
    }
    server->pid = pid;

    // Xvfb writes its display number and a newline once it accepts clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        struct pollfd waiting = {pipe_fds[0], POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop_xvfb(server);
        throw Error("cannot start Xvfb (is the xvfb package installed?)");
    }
    number.erase(number.find('\n'));
    server->display = ":" + number;
    return started;
}

void stop_xvfb(XvfbServer *server)
{
    if (server->pid <= 0)
        return;
    kill(server->pid, SIGTERM);
    // Fifty waits of 100 ms give the server about five seconds to leave before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(server->pid, SIGKILL);
    waitpid(server->pid, nullptr, 0);
    server->pid = -1;
}

} // namespace sweep
