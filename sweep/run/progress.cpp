// Writing the sweep's progress line.
#include "sweep/run/progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "sweep/text.h"

namespace sweep {

// Formats and writes a sweep's progress lines. start_progress sets the totals and the steady-clock
// start, and after a run report_progress counts it, estimates the time left and has progress_text
// compose the line. finish_progress then ends a line still open on the terminal. The Progress is
// changed without a lock, so calls sharing one must not overlap.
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
    // Rounding comes before the split into units, so 59.6 gives "1m00s" and not "60s"; a negative
    // time counts as 0.
    long whole = std::lround(std::max(0.0, seconds));
    if (whole >= 3600)
        return fmt::format("{}h{:02}m", whole / 3600, whole % 3600 / 60);
    if (whole >= 60)
        return fmt::format("{}m{:02}s", whole / 60, whole % 60);
    return fmt::format("{}s", whole);
}

namespace {

bool continues_a_character(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns on a terminal, taking each UTF-8 character as one.
std::size_t columns(const std::string &text)
{
    std::size_t count = 0;
    for (char c : text)
        count += continues_a_character(c) ? 0u : 1u;
    return count;
}

// The first n characters of text.
std::string first_columns(const std::string &text, std::size_t n)
{
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // The cut falls where character n + 1 begins, so the last kept character keeps its
        // continuation bytes: "aéb" with n = 2 ends at byte 3.
        if (!continues_a_character(text[end]) && seen++ == n)
            break;
    }
    return text.substr(0, end);
}

} // namespace

std::string failure_text(const std::string &reason, const std::string &stderr_line)
{
    // A reason that already quotes the stderr line is not given it twice.
    if (stderr_line.empty() || reason.find(stderr_line) != std::string::npos)
        return reason;
    return reason + ": " + stderr_line;
}

namespace {

std::string outcome_text(const RunResult &result, const std::string &measured)
{
    if (result.outcome == RunOutcome::ok)
        return measured.empty() ? fmt::format("{:.1f} fps", result.report.frame_rate) : measured;
    return outcome_name(result.outcome);
}

} // namespace

std::string progress_text(const Progress &progress, const ScheduledRun &run, const Cell &cell,
                          const RunResult &result, double seconds_left, std::size_t width,
                          const std::string &measured)
{
    std::string head = fmt::format("[{}/{}] {}, {} left", progress.done, progress.total_runs,
                                   outcome_text(result, measured), duration_text(seconds_left));
    std::string phase = run.warmup ? fmt::format("warm-up {}/{}", run.index + 1, progress.warmups)
                                   : fmt::format("run {}/{}", run.index + 1, progress.runs);
    std::string tail = fmt::format(" | cell {}/{}, {}: {}", run.cell + 1, progress.cell_count, phase,
                                   cell_key(cell));
    if (result.outcome == RunOutcome::failed)
        tail += ": " + failure_text(result.reason, result.stderr_line);
    if (!result.retried.empty())
        tail += " (made again: " + result.retried + ")";
    // Escaped before the width is measured, since escaping can change the length.
    std::string line = head + escape_unprintable(tail);
    // The last column stays free: a line that fills it wraps on some terminals.
    if (width == 0 || columns(line) < width)
        return line;
    // No room for any of the tail and the ellipsis. As width is at least 1 here and at least 2
    // past this test, neither subtraction wraps below zero.
    if (columns(head) + 1 >= width)
        return first_columns(head, width - 1);
    // At width 80 this keeps 78 columns and the ellipsis makes 79.
    return first_columns(line, width - 2) + "\u2026";
}

void report_progress(std::ostream &err, Progress *progress, const ScheduledRun &run, const Cell &cell,
                     const RunResult &result, const std::string &measured)
{
    // Counted before the estimate, so the division below is never by zero.
    ++progress->done;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    // Average wall time per finished run times the runs left: 10 of 40 done in 20 s leaves 60 s.
    double left = elapsed / progress->done * (progress->total_runs - progress->done);
    // A failed or retried run's line stays on a terminal, whole, so that its
    // reason is not drawn over by the next run's.
    bool stays = result.outcome == RunOutcome::failed || !result.retried.empty();
    if (progress->terminal && stays) {
        // Returns to the first column and erases the old line, so a shorter one leaves no remains;
        // width 0 turns shortening off.
        err << "\r\033[K" << progress_text(*progress, run, cell, result, left, 0, measured) << "\n";
        progress->line_open = false;
    } else if (progress->terminal) {
        // A line wider than the terminal would wrap and could no longer be
        // redrawn in place.
        struct winsize size;
        // Asked anew for each run, so a resized terminal is followed; if the query fails, 0 leaves
        // the line uncut.
        std::size_t width = ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
        err << "\r\033[K" << progress_text(*progress, run, cell, result, left, width, measured);
        progress->line_open = true;
    } else {
        err << progress_text(*progress, run, cell, result, left, 0, measured) << "\n";
    }
    // The updating line has no line end, so it could otherwise sit in the buffer.
    err.flush();
}

void finish_progress(std::ostream &err, const Progress &progress)
{
    if (progress.terminal && progress.line_open)
        err << "\n" << std::flush;
}

} // namespace sweep
