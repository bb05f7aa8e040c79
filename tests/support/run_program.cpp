// Runs a built program as a child process in a chosen directory and collects its outcome,
// through the sweep's process layer.
#include "tests/support/run_program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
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

// The child as the process layer starts it; on top, an address-space or
// file-size limit where one is asked for.
static sweep::Launch launch_for(const ProgramLaunch &launch, const RunningProgram &program)
{
    sweep::Launch started;
    started.program = launch.program;
    if (!launch.arguments.empty()) {
        started.argv0 = launch.arguments[0];
        started.arguments.assign(launch.arguments.begin() + 1, launch.arguments.end());
    }
    started.directory = launch.directory;
    started.set_environment = launch.environment;
    started.unset_environment = launch.unset_environment;
    started.out = sweep::Output::file;
    started.out_file = launch.stdout_file.empty() ? program.out_path : launch.stdout_file;
    started.err = sweep::Output::file;
    started.err_file = launch.stderr_file.empty() ? program.err_path : launch.stderr_file;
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
        started.set_environment.push_back({"ASAN_OPTIONS", options});
#else
        rlim_t limit = launch.address_space_limit;
        started.in_child = [limit] {
            struct rlimit both = {limit, limit};
            setrlimit(RLIMIT_AS, &both);
        };
#endif
    }
    if (launch.file_size_limit >= 0) {
        // Like a full disk: a write past the limit fails (EFBIG) instead of
        // ending the process.
        rlim_t limit = static_cast<rlim_t>(launch.file_size_limit);
        std::function<void()> before = started.in_child;
        started.in_child = [limit, before] {
            if (before)
                before();
            struct rlimit both = {limit, limit};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &both);
        };
    }
    return started;
}

RunningProgram start_program(const ProgramLaunch &launch)
{
    RunningProgram program;
    program.out_path = capture_file("out");
    program.err_path = capture_file("err");
    program.process = sweep::Process(launch_for(launch, program));
    program.pid = program.process.pid();
    return program;
}

bool still_running(const RunningProgram &program)
{
    return !program.process.ended();
}

static ProgramRun collect(RunningProgram &program, const sweep::ProcessEnd &end, bool hung)
{
    ProgramRun run;
    run.hung = hung;
    if (!hung && end.exited) {
        run.exited = true;
        run.exit_status = end.exit_status;
    } else {
        run.signal = end.signal;
    }
    run.out = read_file(program.out_path);
    run.err = read_file(program.err_path);
    remove(program.out_path.c_str());
    remove(program.err_path.c_str());
    program.pid = -1;
    return run;
}

/*
 * Watches in short steps, so that the SIGTERM can be timed from when the
 * program said it was ready, and a hang ends in SIGKILL.
 */
static ProgramRun watch(RunningProgram &program, const ProgramLaunch *launch, double kill_after_seconds)
{
    using clock = std::chrono::steady_clock;
    auto started = clock::now();
    bool waiting_for_ready = launch && !launch->ready_file.empty();
    const std::string ready_file = !launch                     ? ""
                                   : launch->ready_file == "-" ? program.out_path
                                                               : launch->ready_file;
    auto ready_at = started;
    bool terminated = false;
    for (;;) {
        if (program.process.wait_for(0.01))
            return collect(program, program.process.wait(), false);
        auto now = clock::now();
        if (waiting_for_ready && read_file(ready_file).find(launch->ready_text) != std::string::npos) {
            waiting_for_ready = false;
            ready_at = now;
        }
        if (launch && !terminated && !waiting_for_ready && launch->terminate_after_seconds >= 0 &&
            std::chrono::duration<double>(now - ready_at).count() >= launch->terminate_after_seconds) {
            program.process.signal(SIGTERM);
            terminated = true;
        }
        if (std::chrono::duration<double>(now - started).count() >= kill_after_seconds) {
            program.process.signal(SIGKILL);
            return collect(program, program.process.wait(), true);
        }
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
