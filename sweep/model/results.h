// What a sweep measured: its cells, every run in the order it ran; and the
// typed model every output takes, summarised from them or read back from a
// summary: the context, the benchmarks and images, and per cell its
// outcome.
#ifndef SPRITEBENCH_SWEEP_MODEL_RESULTS_H
#define SPRITEBENCH_SWEEP_MODEL_RESULTS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/model/axes.h"
#include "sweep/model/benchmark.h"
#include "sweep/model/context.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/frame_times.h"
#include "sweep/model/native_profile.h"
#include "sweep/model/run_result.h"
#include "sweep/model/statistics.h"
#include "sweep/model/values.h"

namespace sweep {

struct RunRecord {
    int cell = 0;
    bool warmup = false;
    int index = 0;
    int order = 0; // 0-based position in the sweep
    RunResult result;
    bool has_frame_times = false;
    std::vector<std::uint32_t> frame_times_ns; // between consecutive frame ends
    FrameTimeSummary frame_summary;            // of frame_times_ns
    bool has_counts = false;                   // a counted run that completed
    CountedRun counted;
};

enum class CellStatus { ok, failed, incomplete };

// Why a cell's first failed run failed.
struct RunFailure {
    std::string reason;
    int exit_status = -1; // -1 when it did not exit by itself
    int signal = 0;
    bool timed_out = false;
    std::string stderr_line;
};

struct CellOutcome {
    Cell cell{};
    CellStatus status = CellStatus::incomplete;
    int planned_runs = 0;
    // The round of each measured run that completed, in the order they ran,
    // for pairing across cells.
    std::vector<int> rounds;
    // Per measure (sweep/model/measures.h), the values of those runs that
    // have one, in the same order: the frame rate's for each of them
    // (frame_rates); a measure summarised from pooled frame times keeps its
    // per-run values here too, for compare --measure.
    std::map<std::string, std::vector<double>> measures;
    RunSummary summary;
    std::optional<RunFailure> failure; // of the first failed run, warm-up or measured
    bool has_surface = false;
    SurfaceReport surface; // from the cell's first report
    bool surface_varied = false;
    // Over the measured runs that completed with frame times: their frame
    // times pooled, the percentile curve, and the trace of the run chosen
    // by SweepResults::trace (trace_chosen says how; trace_run: the cell's
    // run, from 1; its frame rate in trace_rate), or none when that run did
    // not complete.
    bool has_frame_times = false;
    FrameTimeSummary frame_times;
    std::vector<std::pair<double, double>> frame_time_curve;
    std::string trace_chosen;
    int trace_run = 0;
    double trace_rate = 0.0;
    std::vector<double> frame_time_trace;
    // Counted sweeps: the counts over the measured runs that completed.
    bool has_counted = false;
    CountedCell counted;
    // Timed runs: the native counters the cell's first measured run had,
    // and why the others were absent ("" when none was).
    std::vector<std::string> native_events;
    std::string native_absent;
    // With --native-profile: where the sampled run's time went, or why the
    // cell has no profile ("" when it was not asked for).
    bool has_native_profile = false;
    NativeProfile native_profile;
    std::string native_profile_absent;
};

struct SweepResults {
    SweepContext context;
    std::uint64_t seed = 0;
    std::vector<Benchmark> benchmarks;
    std::vector<SpriteImage> images;
    std::vector<Cell> cells;
    std::vector<RunRecord> runs;
    int planned_runs_per_cell = 0;
    bool interrupted = false;
    bool frame_times = false; // recorded through the probe
    std::optional<std::uint32_t> placement_seed;
    TraceChoice trace;          // the run each cell's frame-time trace shows
    double stutter_ms = 0.0;    // 0: a stutter is twice its run's median
    std::string until_warning;  // with --until: why the added rounds ended short of it, or ""
    bool counted = false;       // every run under callgrind
    std::uint64_t frames = 0;   // fixed work per run (counted: after the warm-up frames), 0 for none
    int profile_functions = 10; // top functions kept per counted cell
    // Per cell (by its index) its native profile, or why it has none.
    std::map<int, NativeProfile> native_profiles;
    std::map<int, std::string> native_profile_failures;
};

// The model of a sweep that every output, plot and page takes.
struct SweepSummary {
    int schema_version = 0; // of the file it was read from; 0 when built
    std::string version;    // of spritebench-sweep that made it
    SweepContext context;
    std::vector<Benchmark> benchmarks;
    std::vector<SpriteImage> images;
    std::vector<CellOutcome> cells;
};

const char *status_name(CellStatus status);

// Whether every cell of the summary is ok: what a sweep's and a merge's
// exit status say.
bool every_cell_ok(const SweepSummary &summary);

// "slowest", "median", "run N".
std::string trace_choice_text(const TraceChoice &choice);

} // namespace sweep

#endif
