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

std::vector<Measure> make_table()
{
    using G = MeasureGroup;
    using S = CellSummaryKind;
    auto not_pooled = [](const FrameTimeSummary &) { return 0.0; };
    auto not_into = [](FrameTimeSummary *, double) {};
    // A counted measure, smaller is better: judged where its band is set,
    // and in the cell's spread or not.
    auto counted = [&](const char *name, const char *column, int table_decimals, double CountedMeasures::*field,
                       double band, bool in_spread) {
        Measure row{name,           "",      false,      G::counted, S::median_of_runs, column, 3,
                    table_decimals, nullptr, not_pooled, not_into};
        row.counted_field = field;
        row.noise_percent = band;
        row.judged = band > 0.0;
        row.in_spread = in_spread;
        return row;
    };
    return {
        Measure{"fps", "fps", true, G::frame_rate, S::median_of_runs, "Median fps", 2, 1,
                [](const RunRecord &run) -> std::optional<double> {
                    if (!run.result.report.has_frame_rate)
                        return std::nullopt;
                    return run.result.report.frame_rate;
                },
                not_pooled, not_into}
            .leading("fps"),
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
        // The bands: tools/calibration/counted_bands.sh, the largest A/A
        // distance from 1 over the default matrix and a 64x48 screen, with
        // room (tools/calibration/README.md has the figures).
        counted("instructions", "Instructions", 0, &CountedMeasures::instructions, 0.05, true),
        counted("data_reads", "Data reads", 0, &CountedMeasures::data_reads, 0.05, false),
        counted("data_writes", "Data writes", 0, &CountedMeasures::data_writes, 0.05, false),
        counted("l1_misses", "L1 misses", 0, &CountedMeasures::l1_misses, 0.5, false),
        counted("ll_misses", "LL misses", 1, &CountedMeasures::ll_misses, 0.0, false),
        counted("estimated_cycles", "Estimated cycles", 0, &CountedMeasures::estimated_cycles, 0.05, true)
            .leading("estimated cycles a frame"),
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

// The table holds one lead of each kind (measures_test holds it to that).
const Measure &lead_measure(bool counted)
{
    const Measure *found = nullptr;
    for (const Measure &measure : measures())
        if (measure.lead && measure.counted() == counted && !found)
            found = &measure;
    return *found;
}

const Measure &frame_rate_measure()
{
    return lead_measure(false);
}

double counted_noise_band(const std::string &name)
{
    const Measure *measure = find_measure(name);
    return measure && measure->counted() ? measure->noise_percent : 0.0;
}

std::string measure_names()
{
    std::string names;
    for (const Measure &measure : measures())
        names += std::string(names.empty() ? "" : ", ") + measure.name;
    return names;
}

std::string measure_names(bool counted)
{
    std::string names;
    for (const Measure &measure : measures())
        if (measure.counted() == counted)
            names += std::string(names.empty() ? "" : ", ") + measure.name;
    return names;
}

std::optional<double> run_value(const Measure &measure, const RunRecord &run)
{
    if (measure.counted_field) {
        if (!run.has_counts)
            return std::nullopt;
        return run.counted.per_frame.*measure.counted_field;
    }
    return measure.of_run(run);
}

const std::vector<double> &runs_of(const CellOutcome &outcome, const Measure &measure)
{
    static const std::vector<double> none;
    auto found = outcome.measures.find(measure.name);
    return found == outcome.measures.end() ? none : found->second;
}

const std::vector<double> &frame_rates(const CellOutcome &outcome)
{
    return runs_of(outcome, frame_rate_measure());
}

std::vector<CountedField> counted_fields()
{
    std::vector<CountedField> fields;
    for (const Measure *row : measures_in(MeasureGroup::counted))
        fields.push_back({row->counted_field, row->in_spread});
    return fields;
}

std::vector<double> counted_lead_runs(const CountedCell &cell)
{
    std::vector<double> values;
    for (const CountedMeasures &run : cell.each)
        values.push_back(run.*lead_measure(true).counted_field);
    return values;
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
