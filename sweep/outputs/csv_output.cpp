// Writing every run of a sweep as a CSV row.
#include "sweep/outputs/csv_output.h"

#include <fmt/format.h>

#include "sweep/cli/values.h"
#include "sweep/files.h"
#include "sweep/text.h"

namespace sweep {

std::string csv_field(const std::string &raw)
{
    std::string text = escape_unprintable(raw);
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// The run's frame-time columns, empty when it has no frame times.
std::string frame_time_fields(const RunRecord &run)
{
    if (!run.has_frame_times)
        return ",,,,,,,,,,";
    const FrameTimeSummary &times = run.frame_summary;
    return fmt::format("{},{:.4f},{:.4f},{:.4f},{:.4f},{:.4f},{:.2f},{:.2f},{},{},{}", times.frames, times.p50_ms,
                       times.p90_ms, times.p99_ms, times.p999_ms, times.max_ms, times.low_1pct_fps,
                       times.low_01pct_fps, times.stutters, run.frames_seen, run.frame_times_cut ? 1 : 0);
}

} // namespace

std::string runs_csv(const SweepResults &results)
{
    std::string text =
        "cell,runtime,driver,width,height,depth,flags,sprites,phase,run,order,seed,fps,status,"
        "exit_status,signal,timed_out,started,elapsed_s,reason,stderr,benchmark,placement_seed,frames,"
        "p50_ms,p90_ms,p99_ms,p999_ms,max_ms,low_1pct_fps,low_01pct_fps,stutters,frames_seen,frame_times_cut\n";
    std::string only_benchmark = results.benchmarks.empty() ? "" : results.benchmarks.front().name;
    std::string placement_seed = results.placement_seed ? std::to_string(*results.placement_seed) : "";
    for (const RunRecord &run : results.runs) {
        const Cell &cell = results.cells[static_cast<size_t>(run.cell)];
        const RunResult &result = run.result;
        std::string rate = result.report.has_frame_rate ? fmt::format("{:.2f}", result.report.frame_rate) : "";
        std::string exit_status = result.exit_status >= 0 ? std::to_string(result.exit_status) : "";
        text += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{:.3f},{},{},{},{},{}\n",
                            run.cell + 1, csv_field(cell.runtime), csv_field(cell.driver), cell.width, cell.height,
                            cell.depth, flag_set_name(cell.flags), cell.sprites,
                            run.warmup ? "warmup" : "measured", run.index + 1, run.order + 1, results.seed, rate,
                            outcome_name(result.outcome), exit_status, result.signal, result.timed_out ? 1 : 0,
                            result.started_at, result.elapsed_seconds, csv_field(result.reason),
                            csv_field(result.stderr_line),
                            csv_field(cell.benchmark.empty() ? only_benchmark : cell.benchmark), placement_seed,
                            frame_time_fields(run));
    }
    return text;
}

void write_runs_csv(const std::string &path, const SweepResults &results)
{
    write_file_atomically(path, runs_csv(results));
}

} // namespace sweep
