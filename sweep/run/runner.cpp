// Starting, timing, ending and reading one benchmark run.
#include "sweep/run/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "probe/probe_names.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/context.h"
#include "sweep/process/process.h"
#include "sweep/run/frame_log.h"
#include "sweep/run/run_directory.h"
#include "sweep/text.h"

namespace sweep {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The run's own standard error, in its run directory: what a wrapper's
// shell says when it cannot start the benchmark, before any stderr.txt.
const char *const launch_error_file = ".launch-stderr";

// ---------------------------------------------------------------------------
// One run

Launch launch_for(const RunRequest &request, const fs::path &dir)
{
    Launch launch;
    launch.program = request.benchmark;
    launch.arguments = request.arguments;
    launch.directory = dir.string();
    launch.clear_environment = request.clear_environment;
    launch.keep_environment = request.keep_environment;
    launch.last_variable = request.last_variable;
    launch.err = Output::file;
    launch.err_file = launch_error_file;
    if (request.program) {
        launch.out = Output::file;
        launch.out_file = (dir / "stdout.txt").string();
        launch.err_file = (dir / "stderr.txt").string();
        if (!request.directory.empty())
            launch.directory = request.directory;
    }
    for (auto variable : request.environment) {
        bool probe_path = variable.first == SPRITEBENCH_PROBE_FRAME_TIMES_VARIABLE ||
                          variable.first == SPRITEBENCH_PROBE_CAPTURE_DIR_VARIABLE;
        if (request.program && probe_path && !variable.second.empty())
            variable.second = (dir / variable.second).string();
        if (variable.second.empty())
            launch.unset_environment.push_back(variable.first);
        else
            launch.set_environment.push_back(variable);
    }
    return launch;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// steady_clock is CLOCK_MONOTONIC, the clock perf stamps samples on when asked.
double monotonic_seconds(Clock::time_point time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

bool interrupted(const RunRequest &request)
{
    return request.interrupted && *request.interrupted;
}

// Waits out the run's time, or until end_when_exists appears; true when the
// benchmark ended by itself meanwhile.
bool wait_for_run(Process &benchmark, const RunRequest &request, const fs::path &end_when_exists)
{
    if (end_when_exists.empty())
        return benchmark.wait_for(request.run_seconds, request.interrupted);
    Clock::time_point start = Clock::now();
    for (;;) {
        std::error_code error;
        if (fs::exists(end_when_exists, error))
            return false;
        double left = request.run_seconds - seconds_since(start);
        if (left <= 0.0 || interrupted(request))
            return false;
        if (benchmark.wait_for(std::min(left, 0.01), request.interrupted))
            return true;
    }
}

/*
 * Waits until the benchmark's report in the run directory names its screen
 * (the line it writes, line-buffered, just before the frame loop), until it
 * ends, an interrupt comes or the time is up; true when the loop started.
 */
bool wait_for_loop(const Process &benchmark, const fs::path &dir, const RunRequest &request)
{
    if (request.program)
        return true;
    const fs::path report = dir / "stdout.txt";
    Clock::time_point start = Clock::now();
    for (;;) {
        if (parse_report(read_file_or_empty(report.string())).has_surface)
            return true;
        if (benchmark.ended() || interrupted(request) || seconds_since(start) >= request.startup_seconds)
            return false;
        usleep(5000);
    }
}

void classify(RunResult *result, const ProcessEnd &end, bool was_interrupted, double startup_limit)
{
    result->exit_status = end.exited ? end.exit_status : -1;
    result->signal = end.signal;
    result->timed_out = end.killed;
    result->has_usage = true;
    result->usage = end.usage;

    if (was_interrupted) {
        result->outcome = RunOutcome::interrupted;
        result->reason = "interrupted";
    } else if (result->startup_timed_out) {
        result->outcome = RunOutcome::failed;
        result->reason = fmt::format("no frame loop within {:g} s of the start (no surface lines in stdout.txt)",
                                     startup_limit);
    } else if (result->timed_out) {
        // Whether it hung in its frame loop or on its way out after it.
        result->outcome = RunOutcome::failed;
        result->reason = result->report.has_frame_rate
                             ? "did not end after SIGTERM, killed (its report was written: it hung on its way out)"
                             : "did not end after SIGTERM, killed (no report: it did not leave its frame loop)";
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

// The report's frame rate replaced by the one the probe's frame ends give,
// or by the reason there is none.
void take_rate_from_frame_log(const fs::path &log, BenchmarkReport *report)
{
    report->has_frame_rate = false;
    report->frame_rate = 0.0;
    try {
        report->frame_rate = frame_log_rate(read_frame_log(log.string()));
        report->has_frame_rate = true;
        report->problem.clear();
    } catch (const Error &error) {
        report->problem = std::string("no frame rate from the probe's clock: ") + error.what();
    }
}

} // namespace

void prepare_for_runs()
{
    become_child_subreaper();
    std::error_code error;
    remove_abandoned_run_directories(fs::temp_directory_path(error));
}

/*
 * The benchmark runs for its time from the start of its frame loop, or
 * until it ends or an interrupt comes; then SIGTERM, which SDL turns into a
 * quit, and SIGKILL to its process group after the timeout. What it
 * started and left behind, setsid or not, is ended before the next run.
 */
RunResult run_benchmark(const RunRequest &request)
{
    RunResult result;
    result.started_at = utc_timestamp();
    try {
        RunDirectory dir;
        fs::copy_file(request.image, dir.path() / "icon.bmp");
        for (const auto &[name, target] : request.links)
            fs::create_symlink(target, dir.path() / name);
        ProcessEnd end;
        bool was_interrupted = false;
        bool ended_in_time = false;
        Clock::time_point start = Clock::now();
        Clock::time_point loop_start = start;
        fs::path end_file = request.end_when_exists.empty() ? fs::path() : dir.path() / request.end_when_exists;
        NativeCounters counters;
        {
            // The child waits before its exec until its counters are set.
            int go[2] = {-1, -1};
            Launch launch = launch_for(request, dir.path());
            if (request.native_counters) {
                if (pipe2(go, O_CLOEXEC) < 0)
                    throw Error(std::string("cannot make a pipe: ") + std::strerror(errno));
                int wait_end = go[0];
                launch.in_child = [wait_end] {
                    char byte;
                    while (::read(wait_end, &byte, 1) < 0 && errno == EINTR) {
                    }
                };
            }
            Process benchmark(launch);
            if (request.native_counters) {
                if (benchmark.started())
                    counters = NativeCounters(benchmark.pid());
                close(go[0]);
                ssize_t sent = write(go[1], "x", 1);
                (void)sent; // a child that is gone reads nothing
                close(go[1]);
            }
            result.loop_started = wait_for_loop(benchmark, dir.path(), request);
            loop_start = Clock::now();
            result.startup_seconds = std::chrono::duration<double>(loop_start - start).count();
            bool ended = benchmark.ended();
            if (result.loop_started)
                ended = wait_for_run(benchmark, request, end_file);
            ended_in_time = ended;
            if (result.loop_started) {
                result.loop_start_clock = monotonic_seconds(loop_start);
                result.loop_end_clock = monotonic_seconds(Clock::now());
            }
            was_interrupted = !ended && interrupted(request);
            result.startup_timed_out = !ended && !was_interrupted && !result.loop_started;
            end = benchmark.stop(request.timeout_seconds);
        }
        end_orphans();
        if (request.native_counters) {
            result.native = counters.read();
            result.has_native = true;
        }
        result.elapsed_seconds = seconds_since(loop_start);
        // What the benchmark left: nothing, or something that cannot be its
        // output (not a regular file, beyond the reader's limit), reads as "".
        result.report = parse_report(read_file_or_empty((dir.path() / "stdout.txt").string()));
        if (!request.rate_from_frame_log.empty())
            take_rate_from_frame_log(dir.path() / request.rate_from_frame_log, &result.report);
        // One byte more than is kept shows whether the first line is cut.
        result.stderr_line = cut_text(
            first_line(read_file_start((dir.path() / "stderr.txt").string(), error_text_bytes + 1)));
        classify(&result, end, was_interrupted, request.startup_seconds);
        // A run that failed before the benchmark's stderr.txt said anything
        // (a wrapper's "not found", valgrind's complaint) keeps that line.
        if (result.outcome == RunOutcome::failed && result.stderr_line.empty())
            result.stderr_line = cut_text(
                first_line(read_file_start((dir.path() / launch_error_file).string(), error_text_bytes + 1)));
        std::error_code seen_error;
        bool whole_at_last_frame = request.program && !end_file.empty() && !was_interrupted &&
                                   fs::exists(end_file, seen_error) && result.report.has_frame_rate;
        if (whole_at_last_frame) {
            result.outcome = RunOutcome::ok;
            result.reason.clear();
        } else if (request.ends_by_itself && !ended_in_time && result.outcome == RunOutcome::ok) {
            result.outcome = RunOutcome::failed;
            result.reason = "did not end by itself within " +
                            std::to_string(static_cast<long long>(request.run_seconds)) +
                            " seconds (see --timeout)";
        }
        result.reason = cut_text(result.reason);
    } catch (const fs::filesystem_error &error) {
        result.reason = "cannot copy the sprite image: " + error.code().message();
    } catch (const Error &error) {
        result.reason = error.what();
    }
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
