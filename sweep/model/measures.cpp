// The table of a sweep's measures.
#include "sweep/model/measures.h"

#include <fmt/format.h>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

std::optional<double> frames_of(const RunRecord &run, double FrameTimeSummary::*field)
{
    if (!run.has_frame_times)
        return std::nullopt;
    return run.frame_summary.*field;
}

std::optional<double> usage_of(const RunRecord &run, double value)
{
    if (!run.result.has_usage)
        return std::nullopt;
    return value;
}

// A native counter's count over the run; per frame, over its frames (its
// frame rate times its time), when per_frame.
std::optional<double> native_of(const RunRecord &run, const char *event, bool per_frame, double scale = 1.0)
{
    if (!run.result.has_native || !run.result.native.has(event))
        return std::nullopt;
    double count = run.result.native.of(event) * scale;
    if (!per_frame)
        return count;
    double frames = run.result.report.frame_rate * run.result.elapsed_seconds;
    if (!run.result.report.has_frame_rate || !(frames > 0.0))
        return std::nullopt;
    return count / frames;
}

std::optional<double> counted_of(const RunRecord &run, double CountedMeasures::*field)
{
    if (!run.has_counts)
        return std::nullopt;
    return run.counted.per_frame.*field;
}

std::vector<Measure> make_table()
{
    using G = MeasureGroup;
    using S = CellSummaryKind;
    auto not_pooled = [](const FrameTimeSummary &) { return 0.0; };
    auto not_into = [](FrameTimeSummary *, double) {};
    return {
        {"fps", "fps", true, G::frame_rate, S::median_of_runs, "Median fps", 2, 1,
         [](const RunRecord &run) -> std::optional<double> {
             if (!run.result.report.has_frame_rate)
                 return std::nullopt;
             return run.result.report.frame_rate;
         },
         not_pooled, not_into},
        {"frames", "", true, G::frame_times, S::pooled_frames, "Frames", 0, 0,
         [](const RunRecord &run) -> std::optional<double> {
             if (!run.has_frame_times)
                 return std::nullopt;
             return static_cast<double>(run.frame_summary.frames);
         },
         [](const FrameTimeSummary &times) { return static_cast<double>(times.frames); },
         [](FrameTimeSummary *times, double value) { times->frames = static_cast<std::uint64_t>(value); }},
        {"p50_ms", "ms", false, G::frame_times, S::pooled_frames, "p50 ms", 4, 3,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p50_ms); },
         [](const FrameTimeSummary &times) { return times.p50_ms; },
         [](FrameTimeSummary *times, double value) { times->p50_ms = value; }},
        {"p90_ms", "ms", false, G::frame_times, S::pooled_frames, "p90 ms", 4, 3,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p90_ms); },
         [](const FrameTimeSummary &times) { return times.p90_ms; },
         [](FrameTimeSummary *times, double value) { times->p90_ms = value; }},
        {"p99_ms", "ms", false, G::frame_times, S::pooled_frames, "p99 ms", 4, 3,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p99_ms); },
         [](const FrameTimeSummary &times) { return times.p99_ms; },
         [](FrameTimeSummary *times, double value) { times->p99_ms = value; }},
        {"p999_ms", "ms", false, G::frame_times, S::pooled_frames, "p99.9 ms", 4, 3,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p999_ms); },
         [](const FrameTimeSummary &times) { return times.p999_ms; },
         [](FrameTimeSummary *times, double value) { times->p999_ms = value; }},
        {"max_ms", "ms", false, G::frame_times, S::pooled_frames, "Max ms", 4, 3,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::max_ms); },
         [](const FrameTimeSummary &times) { return times.max_ms; },
         [](FrameTimeSummary *times, double value) { times->max_ms = value; }},
        {"low_1pct_fps", "fps", true, G::frame_times, S::pooled_frames, "1 % low fps", 2, 1,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::low_1pct_fps); },
         [](const FrameTimeSummary &times) { return times.low_1pct_fps; },
         [](FrameTimeSummary *times, double value) { times->low_1pct_fps = value; }},
        {"low_01pct_fps", "fps", true, G::frame_times, S::pooled_frames, "0.1 % low fps", 2, 1,
         [](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::low_01pct_fps); },
         [](const FrameTimeSummary &times) { return times.low_01pct_fps; },
         [](FrameTimeSummary *times, double value) { times->low_01pct_fps = value; }},
        {"stutters", "", false, G::frame_times, S::pooled_frames, "Stutters", 0, 0,
         [](const RunRecord &run) -> std::optional<double> {
             if (!run.has_frame_times)
                 return std::nullopt;
             return static_cast<double>(run.frame_summary.stutters);
         },
         [](const FrameTimeSummary &times) { return static_cast<double>(times.stutters); },
         [](FrameTimeSummary *times, double value) { times->stutters = static_cast<std::uint64_t>(value); }},
        // The probe's own count, and whether its log was cut (a run) or of how
        // many runs (a cell): the figures above cover only what it kept.
        {"frames_seen", "", true, G::frame_times, S::pooled_frames, "Frames seen", 0, 0,
         [](const RunRecord &run) -> std::optional<double> {
             if (!run.has_frame_times)
                 return std::nullopt;
             return static_cast<double>(run.frame_summary.frames_seen);
         },
         [](const FrameTimeSummary &times) { return static_cast<double>(times.frames_seen); },
         [](FrameTimeSummary *times, double value) { times->frames_seen = static_cast<std::uint64_t>(value); }, 3},
        {"cut_logs", "", false, G::frame_times, S::pooled_frames, "Cut logs", 0, 0,
         [](const RunRecord &run) -> std::optional<double> {
             if (!run.has_frame_times)
                 return std::nullopt;
             return static_cast<double>(run.frame_summary.cut_logs);
         },
         [](const FrameTimeSummary &times) { return static_cast<double>(times.cut_logs); },
         [](FrameTimeSummary *times, double value) { times->cut_logs = static_cast<std::uint64_t>(value); }, 3},
        {"user_s", "s", false, G::usage, S::median_of_runs, "User CPU s", 3, 3,
         [](const RunRecord &run) { return usage_of(run, run.result.usage.user_seconds); }, not_pooled, not_into},
        {"system_s", "s", false, G::usage, S::median_of_runs, "System CPU s", 3, 3,
         [](const RunRecord &run) { return usage_of(run, run.result.usage.system_seconds); }, not_pooled,
         not_into},
        {"max_rss_kib", "KiB", false, G::usage, S::median_of_runs, "Max RSS KiB", 0, 0,
         [](const RunRecord &run) { return usage_of(run, static_cast<double>(run.result.usage.max_rss_kib)); },
         not_pooled, not_into},
        {"voluntary_switches", "", false, G::usage, S::median_of_runs, "Voluntary switches", 0, 0,
         [](const RunRecord &run) {
             return usage_of(run, static_cast<double>(run.result.usage.voluntary_switches));
         },
         not_pooled, not_into},
        {"involuntary_switches", "", false, G::usage, S::median_of_runs, "Involuntary switches", 0, 0,
         [](const RunRecord &run) {
             return usage_of(run, static_cast<double>(run.result.usage.involuntary_switches));
         },
         not_pooled, not_into},
        // The machine's own counters of a timed run (sweep/machine/native_counters.h),
        // over the whole run, start-up and exit included: the PMU's per frame
        // where the machine has one, the kernel's task clock per frame, its
        // page faults and context switches per run.
        {"native_cycles", "", false, G::usage, S::median_of_runs, "Cycles a frame", 0, 0,
         [](const RunRecord &run) { return native_of(run, "cycles", true); }, not_pooled, not_into, 5},
        {"native_instructions", "", false, G::usage, S::median_of_runs, "Instructions a frame", 0, 0,
         [](const RunRecord &run) { return native_of(run, "instructions", true); }, not_pooled, not_into, 5},
        {"native_cache_references", "", false, G::usage, S::median_of_runs, "Cache references a frame", 0, 0,
         [](const RunRecord &run) { return native_of(run, "cache_references", true); }, not_pooled, not_into, 5},
        {"native_cache_misses", "", false, G::usage, S::median_of_runs, "Cache misses a frame", 0, 0,
         [](const RunRecord &run) { return native_of(run, "cache_misses", true); }, not_pooled, not_into, 5},
        {"native_branch_misses", "", false, G::usage, S::median_of_runs, "Branch misses a frame", 0, 0,
         [](const RunRecord &run) { return native_of(run, "branch_misses", true); }, not_pooled, not_into, 5},
        {"native_task_clock_ms", "ms", false, G::usage, S::median_of_runs, "Task clock ms a frame", 4, 4,
         [](const RunRecord &run) { return native_of(run, "task_clock", true, 1e-6); }, not_pooled, not_into, 5},
        {"native_page_faults", "", false, G::usage, S::median_of_runs, "Page faults", 0, 0,
         [](const RunRecord &run) { return native_of(run, "page_faults", false); }, not_pooled, not_into, 5},
        {"native_context_switches", "", false, G::usage, S::median_of_runs, "Context switches", 0, 0,
         [](const RunRecord &run) { return native_of(run, "context_switches", false); }, not_pooled, not_into, 5},
        // Per frame, over the counted frames of a run under callgrind
        // (sweep/model/counted_cell.h); the summary's counted object.
        {"instructions", "", false, G::counted, S::median_of_runs, "Instructions", 3, 0,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::instructions); }, not_pooled,
         not_into},
        {"data_reads", "", false, G::counted, S::median_of_runs, "Data reads", 3, 0,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::data_reads); }, not_pooled, not_into},
        {"data_writes", "", false, G::counted, S::median_of_runs, "Data writes", 3, 0,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::data_writes); }, not_pooled,
         not_into},
        {"l1_misses", "", false, G::counted, S::median_of_runs, "L1 misses", 3, 0,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::l1_misses); }, not_pooled, not_into},
        {"ll_misses", "", false, G::counted, S::median_of_runs, "LL misses", 3, 1,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::ll_misses); }, not_pooled, not_into},
        {"estimated_cycles", "", false, G::counted, S::median_of_runs, "Estimated cycles", 3, 0,
         [](const RunRecord &run) { return counted_of(run, &CountedMeasures::estimated_cycles); }, not_pooled,
         not_into},
    };
}

} // namespace

const std::vector<Measure> &measures()
{
    static const std::vector<Measure> table = make_table();
    return table;
}

const Measure *find_measure(const std::string &name)
{
    for (const Measure &measure : measures()) {
        if (name == measure.name)
            return &measure;
    }
    return nullptr;
}

std::vector<const Measure *> measures_in(MeasureGroup group)
{
    std::vector<const Measure *> found;
    for (const Measure &measure : measures()) {
        if (measure.group == group)
            found.push_back(&measure);
    }
    return found;
}

std::vector<const Measure *> measures_had(MeasureGroup group, const std::vector<CellOutcome> &cells)
{
    std::vector<const Measure *> had;
    for (const Measure *measure : measures_in(group))
        for (const CellOutcome &cell : cells)
            if (cell_value(*measure, cell)) {
                had.push_back(measure);
                break;
            }
    return had;
}

std::optional<double> cell_value(const Measure &measure, const CellOutcome &outcome)
{
    if (measure.summary == CellSummaryKind::pooled_frames) {
        if (!outcome.has_frame_times)
            return std::nullopt;
        return measure.of_frames(outcome.frame_times);
    }
    auto found = outcome.measures.find(measure.name);
    if (found == outcome.measures.end() || found->second.empty())
        return std::nullopt;
    return summarize_runs(found->second).median;
}

std::string measure_text(double value, int decimals)
{
    return fmt::format("{:.{}f}", value, decimals);
}

} // namespace sweep
