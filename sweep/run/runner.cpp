// Starting, timing, ending and reading one benchmark run.
#include "sweep/run/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/run/context.h"

namespace sweep {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// What the benchmark left in a file of its run directory: "" when it left
// none, or something that cannot be its output (not a regular file, or
// beyond the reader's limit).
std::string left_in(const fs::path &path)
{
    try {
        return read_file(path.string());
    } catch (const Error &) {
        return "";
    }
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs in the forked child up to exec. Signal dispositions that the sweep
// changed or inherited as ignored are put back, since SDL only turns
// SIGTERM into a quit when it finds SIGTERM at its default.
[[noreturn]] void exec_benchmark(const RunRequest &request, const fs::path &dir)
{
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    if (chdir(dir.c_str()) < 0)
        _exit(126);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    for (const auto &variable : request.environment) {
        if (variable.second.empty())
            unsetenv(variable.first.c_str());
        else
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(request.benchmark.c_str()));
    for (const std::string &argument : request.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(request.benchmark.c_str(), argv.data());
    _exit(127);
}

// Looks without reaping: while the child is a zombie its id cannot be
// reused, so its process group can still be killed safely.
bool child_ended(pid_t pid)
{
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
        return errno != EINTR;
    return info.si_pid == pid;
}

bool interrupted(const RunRequest &request)
{
    return request.interrupted && *request.interrupted;
}

void pause_briefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void classify(RunResult *result, int status, bool was_interrupted)
{
    if (WIFEXITED(status)) {
        result->exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result->signal = WTERMSIG(status);
    }

    if (was_interrupted) {
        result->outcome = RunOutcome::interrupted;
        result->reason = "interrupted";
    } else if (result->timed_out) {
        result->outcome = RunOutcome::failed;
        result->reason = "did not end after SIGTERM, killed";
    } else if (result->signal != 0) {
        result->outcome = RunOutcome::failed;
        result->reason = std::string("ended by signal ") + std::to_string(result->signal) + " (" +
                         strsignal(result->signal) + ")";
    } else if (result->exit_status != 0) {
        result->outcome = RunOutcome::failed;
        result->reason = "exit status " + std::to_string(result->exit_status);
        if (result->exit_status == 127)
            result->reason += " (benchmark could not be started)";
    } else if (!result->report.has_frame_rate) {
        result->outcome = RunOutcome::failed;
        result->reason = result->report.problem;
    } else {
        result->outcome = RunOutcome::ok;
    }
}

} // namespace

RunResult run_benchmark(const RunRequest &request)
{
    RunResult result;
    result.started_at = utc_timestamp();

    std::string pattern = (fs::temp_directory_path() / "spritebench-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        result.reason = std::string("cannot make a run directory: ") + strerror(errno);
        return result;
    }
    fs::path dir = pattern;
    std::error_code copy_error;
    fs::copy_file(request.image, dir / "icon.bmp", copy_error);
    if (copy_error) {
        result.reason = "cannot copy the sprite image: " + copy_error.message();
        fs::remove_all(dir, copy_error);
        return result;
    }

    Clock::time_point start = Clock::now();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        exec_benchmark(request, dir);
    if (pid < 0) {
        result.reason = std::string("cannot start the benchmark: ") + strerror(errno);
        fs::remove_all(dir, copy_error);
        return result;
    }
    setpgid(pid, pid);

    bool ended = false;
    while (!(ended = child_ended(pid)) && seconds_since(start) < request.run_seconds && !interrupted(request))
        pause_briefly();
    bool was_interrupted = !ended && interrupted(request);

    if (!ended) {
        kill(pid, SIGTERM);
        Clock::time_point term_sent = Clock::now();
        while (!(ended = child_ended(pid)) && seconds_since(term_sent) < request.timeout_seconds)
            pause_briefly();
        result.timed_out = !ended;
    }
    // Whatever is left in the benchmark's process group goes too.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.elapsed_seconds = seconds_since(start);

    result.report = parse_report(left_in(dir / "stdout.txt"));
    result.stderr_line = first_line(left_in(dir / "stderr.txt"));
    classify(&result, status, was_interrupted);
    fs::remove_all(dir, copy_error);
    return result;
}

const char *outcome_name(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::ok:
        return "ok";
    case RunOutcome::failed:
        return "failed";
    case RunOutcome::interrupted:
        return "interrupted";
    }
    return "failed";
}

} // namespace sweep
