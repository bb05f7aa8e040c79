// Runs a built program as a child process in a chosen directory and collects its outcome.
#include "tests/support/run_program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fixtures.h"

static std::string capture_file(const char *label)
{
    std::string pattern = std::string("/tmp/spritebench-") + label + "-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

[[noreturn]] static void exec_child(const ProgramLaunch &launch, const std::string &out_path,
                                    const std::string &err_path)
{
    const std::string &out_file = launch.stdout_file.empty() ? out_path : launch.stdout_file;
    const std::string &err_file = launch.stderr_file.empty() ? err_path : launch.stderr_file;
    int out = open(out_file.c_str(), O_WRONLY | O_TRUNC);
    int err = open(err_file.c_str(), O_WRONLY | O_TRUNC);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0)
        _exit(126);
    for (const auto &name : launch.unset_environment)
        unsetenv(name.c_str());
    for (const auto &entry : launch.environment)
        setenv(entry.first.c_str(), entry.second.c_str(), 1);
    if (launch.address_space_limit) {
#if SPRITEBENCH_SANITIZED
        // AddressSanitizer cannot start within a small address space; its
        // own allocation limit stands in for it. Its warning about the
        // refused allocation goes to a log of its own, not into the
        // program's standard error; a real fault still ends the run.
        std::string options = "allocator_may_return_null=1:max_allocation_size_mb=" +
                              std::to_string(launch.address_space_limit >> 20) +
                              ":log_path=/tmp/spritebench-sanitizer";
        const char *given = getenv("ASAN_OPTIONS");
        if (given && *given)
            options = std::string(given) + ":" + options;
        setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
        struct rlimit limit = {launch.address_space_limit, launch.address_space_limit};
        setrlimit(RLIMIT_AS, &limit);
#endif
    }
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    std::vector<char *> argv;
    for (const auto &argument : launch.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(launch.program.c_str(), argv.data());
    _exit(127);
}

RunningProgram start_program(const ProgramLaunch &launch)
{
    RunningProgram program;
    program.out_path = capture_file("out");
    program.err_path = capture_file("err");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(launch, program.out_path, program.err_path);
    program.pid = pid;
    return program;
}

// Looks without reaping, so finish_program still gets the status.
bool still_running(const RunningProgram &program)
{
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

static ProgramRun collect(RunningProgram &program, int status, bool hung)
{
    ProgramRun run;
    run.hung = hung;
    if (!hung && WIFEXITED(status)) {
        run.exited = true;
        run.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.out = read_file(program.out_path);
    run.err = read_file(program.err_path);
    remove(program.out_path.c_str());
    remove(program.err_path.c_str());
    program.pid = -1;
    return run;
}

/*
 * Polls rather than blocks, so that the SIGTERM can be timed from when the
 * program said it was ready, and a hang ends in SIGKILL.
 */
static ProgramRun watch(RunningProgram &program, const ProgramLaunch *launch, double kill_after_seconds)
{
    using clock = std::chrono::steady_clock;
    auto started = clock::now();
    bool waiting_for_ready = launch && !launch->ready_file.empty();
    const std::string ready_file = !launch ? "" : launch->ready_file == "-" ? program.out_path : launch->ready_file;
    auto ready_at = started;
    bool terminated = false;
    int status = 0;
    for (;;) {
        if (waitpid(program.pid, &status, WNOHANG) == program.pid)
            return collect(program, status, false);
        auto now = clock::now();
        if (waiting_for_ready && read_file(ready_file).find(launch->ready_text) != std::string::npos) {
            waiting_for_ready = false;
            ready_at = now;
        }
        if (launch && !terminated && !waiting_for_ready && launch->terminate_after_seconds >= 0 &&
            std::chrono::duration<double>(now - ready_at).count() >= launch->terminate_after_seconds) {
            kill(program.pid, SIGTERM);
            terminated = true;
        }
        if (std::chrono::duration<double>(now - started).count() >= kill_after_seconds) {
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            return collect(program, status, true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ProgramRun finish_program(RunningProgram &program, double timeout_seconds)
{
    return watch(program, nullptr, timeout_seconds);
}

ProgramRun run_program(const ProgramLaunch &launch)
{
    RunningProgram program = start_program(launch);
    return watch(program, &launch, launch.kill_after_seconds);
}

std::string describe(const ProgramRun &run)
{
    if (run.hung)
        return "hung";
    if (run.exited)
        return "exit " + std::to_string(run.exit_status);
    return "signal " + std::to_string(run.signal);
}
