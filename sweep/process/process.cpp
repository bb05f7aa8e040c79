// Starting, watching, ending and reaping the sweep's child processes.
#include "sweep/process/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

using Clock = std::chrono::steady_clock;

// The children that a Process owns; any other child of this process is an
// orphan that end_orphans may end.
std::set<pid_t> &owned_children()
{
    static std::set<pid_t> children;
    return children;
}

// Guards owned_children: counted runs start and end children from several
// threads, and a child must be owned before another thread looks for
// orphans, from the fork on.
std::mutex &children_mutex()
{
    static std::mutex mutex;
    return mutex;
}

void close_fd(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

// ---------------------------------------------------------------------------
// In the child, between fork and exec

[[noreturn]] void fail_in_child(int status)
{
    _exit(status);
}

int open_output(Output output, const std::string &file, int pipe_end)
{
    switch (output) {
    case Output::discard:
        return open("/dev/null", O_WRONLY);
    case Output::inherit:
        return -1;
    case Output::capture:
        return pipe_end;
    case Output::file:
        return open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    return -1;
}

void redirect(int fd, int target, bool wanted)
{
    if (!wanted)
        return;
    if (fd < 0 || dup2(fd, target) < 0)
        fail_in_child(126);
}

/*
 * Runs in the forked child, with every signal blocked since before the
 * fork. Each disposition goes back to its default before signals are let
 * in again, so a SIGTERM that arrives now ends the child instead of
 * running the sweep's handler in it; the benchmark's SDL, too, only turns
 * SIGTERM into a quit when it finds it at its default.
 */
[[noreturn]] void become_child(const Launch &launch, pid_t parent, int out_pipe, int err_pipe)
{
    // Handlers go; a signal the sweep was started with ignored stays
    // ignored, as exec would leave it (nohup, a shell's trap '').
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current;
        if (number != SIGKILL && number != SIGSTOP && sigaction(number, nullptr, &current) == 0 &&
            current.sa_handler != SIG_IGN)
            ::signal(number, SIG_DFL);
    }
    setpgid(0, 0);
    // Killed with the sweep, whatever kills it. The sweep may be gone
    // already, before the request was made: then there is nobody to run for.
    prctl(PR_SET_PDEATHSIG, launch.parent_death_signal);
    if (getppid() != parent)
        fail_in_child(1);

    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0)
        fail_in_child(126);
    redirect(open("/dev/null", O_RDONLY), 0, true);
    redirect(open_output(launch.out, launch.out_file, out_pipe), 1, launch.out != Output::inherit);
    redirect(open_output(launch.err, launch.err_file, err_pipe), 2, launch.err != Output::inherit);
    std::vector<std::pair<std::string, std::string>> kept;
    if (launch.clear_environment) {
        kept = kept_environment(launch.keep_environment);
        clearenv();
    }
    for (const std::string &name : launch.unset_environment)
        unsetenv(name.c_str());
    for (const auto &variable : launch.set_environment)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    for (const auto &variable : kept) {
        bool unset = std::find(launch.unset_environment.begin(), launch.unset_environment.end(), variable.first) !=
                     launch.unset_environment.end();
        if (!unset)
            setenv(variable.first.c_str(), variable.second.c_str(), 0);
    }
    if (!launch.last_variable.first.empty())
        setenv(launch.last_variable.first.c_str(), launch.last_variable.second.c_str(), 1);
    if (launch.in_child)
        launch.in_child();

    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (launch.instead_of_exec) {
        int status = launch.instead_of_exec();
        std::fflush(nullptr);
        _exit(status);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(launch.argv0.empty() ? launch.program.c_str() : launch.argv0.c_str()));
    for (const std::string &argument : launch.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(launch.program.c_str(), argv.data());
    fail_in_child(127);
}

// ---------------------------------------------------------------------------
// Orphans

// This process's children as the kernel lists them per thread, or, where
// it does not, as found by reading every process's parent.
std::vector<pid_t> children_of_this_process()
{
    std::vector<pid_t> children;
    std::error_code error;
    bool listed = false;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string list;
        try {
            list = read_file((task.path() / "children").string());
        } catch (const Error &) {
            continue;
        }
        listed = true;
        std::istringstream in(list);
        pid_t pid;
        while (in >> pid)
            children.push_back(pid);
    }
    if (listed)
        return children;
    pid_t self = getpid();
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string stat = read_file_or_empty((entry.path() / "stat").string());
        // "pid (name) state ppid ...": the name may hold anything but
        // ends at the last parenthesis.
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == self)
            children.push_back(static_cast<pid_t>(std::atol(entry.path().filename().c_str())));
    }
    return children;
}

std::vector<pid_t> orphans()
{
    std::vector<pid_t> found;
    for (pid_t child : children_of_this_process())
        if (owned_children().count(child) == 0)
            found.push_back(child);
    return found;
}

} // namespace

// ---------------------------------------------------------------------------
// Process

Process::Process(const Launch &launch)
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if ((launch.out == Output::capture && pipe2(out_pipe, O_CLOEXEC) < 0) ||
        (launch.err == Output::capture && pipe2(err_pipe, O_CLOEXEC) < 0)) {
        std::string reason = std::strerror(errno);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close_fd(&fd);
        throw Error("cannot start " + launch.program + ": " + reason);
    }

    // Blocked from before the fork until the child has reset its handlers.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &previous);
    pid_t parent = getpid();
    std::fflush(nullptr);
    std::unique_lock<std::mutex> owning(children_mutex());
    pid_t pid = fork();
    if (pid == 0) {
        // The child's copy of the mutex is held by this thread's copy, which
        // will not let go of it: a child that starts children of its own
        // (a process run instead of exec) needs a fresh one.
        new (&children_mutex()) std::mutex;
        become_child(launch, parent, out_pipe[1], err_pipe[1]);
    }
    int fork_error = errno;
    if (pid > 0) {
        // Also here, so that the group exists before anyone signals it.
        setpgid(pid, pid);
        owned_children().insert(pid);
    }
    owning.unlock();
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    close_fd(&out_pipe[1]);
    close_fd(&err_pipe[1]);
    if (pid < 0) {
        close_fd(&out_pipe[0]);
        close_fd(&err_pipe[0]);
        throw Error("cannot start " + launch.program + ": " + std::strerror(fork_error));
    }
    pid_ = pid;
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    for (int fd : {out_fd_, err_fd_})
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
}

Process::Process(Process &&other) noexcept
{
    *this = std::move(other);
}

Process &Process::operator=(Process &&other) noexcept
{
    if (this != &other) {
        if (started())
            stop(0);
        pid_ = std::exchange(other.pid_, -1);
        pid_fd_ = std::exchange(other.pid_fd_, -1);
        out_fd_ = std::exchange(other.out_fd_, -1);
        err_fd_ = std::exchange(other.err_fd_, -1);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
    }
    return *this;
}

Process::~Process()
{
    if (started())
        stop(0);
    release();
}

bool Process::ended() const
{
    if (!started())
        return true;
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
        return errno != EINTR;
    return info.si_pid == pid_;
}

void Process::read_captured()
{
    char buffer[4096];
    for (auto [fd, text] : {std::pair<int, std::string *>(out_fd_, &out_), {err_fd_, &err_}}) {
        ssize_t got;
        while (fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0)
            text->append(buffer, static_cast<size_t>(got));
    }
}

/*
 * Sleeps in poll on the child's pidfd and its pipes, so that it wakes when
 * the child ends or writes. Without a pidfd it wakes every few milliseconds
 * to look; while an interrupt is to be noticed, at least every 50 ms (the
 * signal itself cuts the poll short, unless it came just before it).
 */
bool Process::wait_for(double seconds, const volatile std::sig_atomic_t *interrupted)
{
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(seconds));
    for (;;) {
        read_captured();
        if (ended())
            return true;
        if (interrupted && *interrupted)
            return false;
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        double slice = pid_fd_ < 0 ? std::min(left, 0.005) : interrupted ? std::min(left, 0.05) : left;
        struct pollfd waiting[3];
        nfds_t count = 0;
        for (int fd : {pid_fd_, out_fd_, err_fd_})
            if (fd >= 0)
                waiting[count++] = {fd, POLLIN, 0};
        poll(waiting, count, static_cast<int>(slice * 1000) + 1);
        // A pipe whose writers are all gone stays readable: stop watching it.
        for (nfds_t i = 0; i < count; ++i)
            if ((waiting[i].revents & POLLHUP) && !(waiting[i].revents & POLLIN)) {
                if (waiting[i].fd == out_fd_)
                    close_fd(&out_fd_);
                else if (waiting[i].fd == err_fd_)
                    close_fd(&err_fd_);
            }
    }
}

bool Process::wait_for_output(const std::string &text, double seconds)
{
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(seconds));
    for (;;) {
        bool over = ended() || Clock::now() >= deadline;
        read_captured();
        if (out_.find(text) != std::string::npos)
            return true;
        if (over)
            return false;
        // Wakes on output or on the end; the slice bounds a closed pipe.
        wait_for(std::min(std::chrono::duration<double>(deadline - Clock::now()).count(), 0.05));
    }
}

void Process::signal(int number) const
{
    if (started())
        kill(pid_, number);
}

ProcessEnd Process::stop(double grace_seconds)
{
    bool killed = false;
    if (started() && !ended()) {
        kill(pid_, SIGTERM);
        killed = !wait_for(grace_seconds);
    }
    return reap(killed);
}

ProcessEnd Process::wait()
{
    while (started() && !wait_for(3600)) {
    }
    return reap(false);
}

// Whatever is left in the child's process group goes, and the child's
// status is taken; the output it left in its pipes is read.
ProcessEnd Process::reap(bool killed)
{
    ProcessEnd end;
    if (!started())
        return end;
    kill(-pid_, SIGKILL);
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    end.usage.user_seconds = static_cast<double>(usage.ru_utime.tv_sec) +
                             1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
    end.usage.system_seconds = static_cast<double>(usage.ru_stime.tv_sec) +
                               1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
    end.usage.max_rss_kib = usage.ru_maxrss;
    end.usage.voluntary_switches = usage.ru_nvcsw;
    end.usage.involuntary_switches = usage.ru_nivcsw;
    {
        std::lock_guard<std::mutex> lock(children_mutex());
        owned_children().erase(pid_);
    }
    pid_ = -1;
    read_captured();
    release();
    end.killed = killed;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

void Process::release()
{
    close_fd(&pid_fd_);
    close_fd(&out_fd_);
    close_fd(&err_fd_);
}

// ---------------------------------------------------------------------------
// Orphans

void become_child_subreaper()
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        throw Error(std::string("cannot collect the benchmark's orphans: ") + std::strerror(errno));
}

/*
 * Killing one orphan can hand over its own children, so it goes round
 * until none is left; the rounds are bounded against a child that forks
 * faster than it is killed.
 */
int end_orphans()
{
    std::lock_guard<std::mutex> lock(children_mutex());
    int ended = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<pid_t> found = orphans();
        if (found.empty())
            break;
        for (pid_t orphan : found)
            kill(orphan, SIGKILL);
        for (pid_t orphan : found) {
            while (waitpid(orphan, nullptr, 0) < 0 && errno == EINTR) {
            }
            ++ended;
        }
    }
    return ended;
}

std::vector<std::pair<std::string, std::string>> kept_environment(const std::vector<std::string> &keep)
{
    std::vector<std::pair<std::string, std::string>> all;
    for (char **entry = environ; *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        if (equals)
            all.push_back({std::string(*entry, static_cast<std::size_t>(equals - *entry)), equals + 1});
    }
    std::sort(all.begin(), all.end());
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string &name : keep) {
        bool prefix = !name.empty() && name.back() == '*';
        std::string stem = prefix ? name.substr(0, name.size() - 1) : name;
        for (const auto &variable : all) {
            bool wanted = prefix ? variable.first.rfind(stem, 0) == 0 : variable.first == stem;
            bool taken = std::any_of(kept.begin(), kept.end(),
                                     [&](const auto &other) { return other.first == variable.first; });
            if (wanted && !taken)
                kept.push_back(variable);
        }
    }
    return kept;
}

} // namespace sweep
