// Writing the sweep's progress line.
#include "sweep/run/progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace sweep {

Progress start_progress(bool terminal, int total_runs, int cell_count, int warmups, int runs)
{
    Progress progress;
    progress.terminal = terminal;
    progress.total_runs = total_runs;
    progress.cell_count = cell_count;
    progress.warmups = warmups;
    progress.runs = runs;
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

std::string duration_text(double seconds)
{
    long whole = std::lround(std::max(0.0, seconds));
    if (whole >= 3600)
        return fmt::format("{}h{:02}m", whole / 3600, whole % 3600 / 60);
    if (whole >= 60)
        return fmt::format("{}m{:02}s", whole / 60, whole % 60);
    return fmt::format("{}s", whole);
}

std::string progress_text(const Progress &progress, const ScheduledRun &run, const Cell &cell,
                          const RunResult &result, double seconds_left)
{
    std::string figure;
    if (result.outcome == RunOutcome::ok)
        figure = fmt::format("{:.1f} fps", result.report.frame_rate);
    else if (result.outcome == RunOutcome::interrupted)
        figure = "interrupted";
    else
        figure = "failed: " + result.reason;
    std::string phase = run.warmup ? fmt::format("warm-up {}/{}", run.index + 1, progress.warmups)
                                   : fmt::format("run {}/{}", run.index + 1, progress.runs);
    return fmt::format("[{}/{}] cell {}/{} {} ({}): {}, {} left", progress.done, progress.total_runs, run.cell + 1,
                       progress.cell_count, phase, cell_key(cell), figure, duration_text(seconds_left));
}

void report_progress(Progress *progress, const ScheduledRun &run, const Cell &cell, const RunResult &result)
{
    ++progress->done;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    double left = elapsed / progress->done * (progress->total_runs - progress->done);
    std::string text = progress_text(*progress, run, cell, result, left);
    if (progress->terminal) {
        // A line longer than the terminal would wrap and could no longer be
        // redrawn in place.
        struct winsize size;
        if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
            text.resize(size.ws_col - 1u);
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
    }
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void finish_progress(const Progress &progress)
{
    if (progress.terminal && progress.done > 0)
        std::fprintf(stderr, "\n");
}

} // namespace sweep
