// Running a sweep from its checked options to its written outputs.
#include "sweep/calibrate/calibration.h"
#include "sweep/sweep.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/judging/verdict.h"
#include "sweep/counted/counted.h"
#include "sweep/counted_runs.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/machine/cpus.h"
#include "sweep/machine/machine_facts.h"
#include "sweep/machine/machine_watch.h"
#include "sweep/model/context.h"
#include "sweep/model/values.h"
#include "sweep/native_profiles.h"
#include "sweep/outputs/csv_output.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/output_dir.h"
#include "sweep/outputs/outputs.h"
#include "sweep/plan/matrix.h"
#include "sweep/plan/schedule.h"
#include "sweep/plan/shard.h"
#include "sweep/process/interrupts.h"
#include "sweep/process/xvfb.h"
#include "sweep/model/measures.h"
#include "sweep/results/noise.h"
#include "sweep/results/results.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/frame_log.h"
#include "sweep/run/job_slots.h"
#include "sweep/run/parallel.h"
#include "sweep/run/progress.h"
#include "sweep/run/retry.h"
#include "sweep/run/run_request.h"
#include "sweep/run/runner.h"
#include "sweep/run/runtimes.h"
#include "sweep/run/setup.h"
#include "sweep/run/xvfb_screen.h"
#include "sweep/summary/schema.h"
#include "sweep/summary/writer.h"
#include "sweep/text.h"
#include "sweep/until.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// The runtimes and video drivers as they were found and started.
void add_setup_context(SweepContext *context, const std::vector<Runtime> &runtimes,
                       const std::vector<DriverSetting> &drivers, const XvfbServer &xvfb)
{
    for (const Runtime &runtime : runtimes)
        context->runtimes.push_back({runtime.name, runtime.library_dir, runtime.library_path, runtime.version});
    // The displays are those start_xvfb_for filled in, so this has to run after it. A screen is
    // recorded for xvfb alone; the sweep does not choose the screen of another driver.
    for (const DriverSetting &driver : drivers)
        context->video_drivers.push_back(
            {driver.name, driver.sdl_driver, driver.display, driver.name == "xvfb" ? xvfb.screen : ""});
}

// The model of a calibration file, read before any run: a file that is
// not one ends the sweep at once.
CostModelFacts cost_model_facts(const std::string &path)
{
    Calibration calibration = read_calibration(path);
    CostModelFacts facts;
    facts.name = calibration.model.name;
    facts.file = path;
    facts.fitted = calibration.date;
    facts.machine = calibration.machine.hostname;
    facts.terms = calibration.model.terms;
    facts.weights = calibration.model.weights;
    facts.rms_percent = calibration.model_error.rms_percent;
    facts.worst_percent = calibration.model_error.worst_percent;
    facts.fixed_rms_percent = calibration.fixed_error.rms_percent;
    facts.fixed_worst_percent = calibration.fixed_error.worst_percent;
    return facts;
}

// The axes and settings as the command line gave them.
void add_options_context(SweepContext *context, const SweepOptions &options)
{
    for (const Axis &row : axes()) {
        if (row.context_key)
            context->axis_values.push_back({row.context_key, options.axes.of(row)});
    }
    static_cast<SweepSettings &>(*context) = options;
    context->environment = options.environment;
    context->trace = trace_choice_text(options.trace);
    context->shard_index = options.shard.index;
    context->shard_count = options.shard.count;
    if (options.counted.enabled) {
        const CacheGeometry &cache = options.counted.cache;
        context->counted = CountedFacts{options.counted.warmup_frames,
                                        options.frames,
                                        jobs_for(options),
                                        cache_level_text(cache.i1),
                                        cache_level_text(cache.d1),
                                        cache_level_text(cache.ll),
                                        options.counted.virtual_fps,
                                        options.counted.clock_start,
                                        options.counted.threads == CountedThreads::main ? "main" : "all"};
        if (!options.counted.cost_model.empty())
            context->counted->cost_model = cost_model_facts(options.counted.cost_model);
    }
}

/*
 * The lines that say the machine was noisy, with what to do: cells whose
 * runs fall in two clusters, and cells spread wider than an unpaired
 * comparison of them could resolve at its default threshold.
 */
std::vector<std::string> noise_lines(const SweepSummary &summary)
{
    std::vector<std::string> clustered, spread;
    double widest = 0.0;
    std::string widest_text;
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        const CellOutcome &outcome = summary.cells[i];
        std::string name = fmt::format("cell {} ({})", i + 1, escape_unprintable(cell_key(outcome.cell)));
        Clusters clusters = find_clusters(frame_rates(outcome));
        if (clusters.found)
            clustered.push_back(name + ": " + clusters_text(clusters));
        double resolves = resolvable_percent(outcome.summary.median, outcome.summary.median_absolute_deviation,
                                             outcome.summary.count);
        if (!clusters.found && resolves > default_unpaired_noise_percent) {
            spread.push_back(name);
            if (resolves > widest) {
                widest = resolves;
                widest_text = fmt::format("{}: MAD {:.1f} % over {} runs resolves {:.1f} %", name,
                                          100.0 * outcome.summary.median_absolute_deviation /
                                              outcome.summary.median,
                                          outcome.summary.count, resolves);
            }
        }
    }
    std::vector<std::string> lines;
    if (!clustered.empty())
        lines.push_back(clustered_cells_line(clustered));
    if (!spread.empty())
        lines.push_back(fmt::format("noisy machine: {} cell(s) spread wider than comparisons can resolve at {} %, "
                                    "the widest {}; {}",
                                    spread.size(), default_unpaired_noise_percent, widest_text,
                                    noisy_machine_remedy));
    return lines;
}

// Whether a paired axis has two values among the cells, so that compare
// --by has something to set side by side.
bool compares_anything(const std::vector<Cell> &cells)
{
    for (const Axis &row : axes()) {
        if (!row.paired)
            continue;
        // Comparing with the first cell is enough: if no cell differs from it, all share one
        // value. With no cells the loop body never runs and the answer is false.
        for (const Cell &cell : cells)
            if (row.text(cell) != row.text(cells.front()))
                return true;
    }
    return false;
}

// The cell's runs from schedule[from] on. Runs started before are
// reported when they end, however their cell fares meanwhile.
int runs_of_cell_from(const std::vector<ScheduledRun> &schedule, size_t from, int cell)
{
    int count = 0;
    for (size_t i = from; i < schedule.size(); ++i)
        count += schedule[i].cell == cell ? 1 : 0;
    return count;
}

std::string frame_log_path(const SweepSetup &setup, int order)
{
    // The order counts from 0 and the file name from 1, so order 0 becomes run-0001.sbf. Four
    // digits are a minimum, not a limit: order 9999 gives run-10000.sbf. The absolute path means
    // the same file whatever the working directory of the process that writes it.
    return fmt::format("{}/{}/run-{:04}.sbf", fs::absolute(setup.output_dir).string(), frame_times_dir, order + 1);
}

/*
 * A run that completed but left no readable frame-time file fails: frame
 * times were asked for, and a cell without them would say less than it
 * seems to.
 */
void take_frame_times(const std::string &path, double stutter_ms, RunRecord *record)
{
    // A run that did not complete keeps its own outcome and reason, which a complaint about a
    // missing log would hide.
    if (record->result.outcome != RunOutcome::ok)
        return;
    try {
        FrameLog log = read_frame_log(path);
        bool cut = is_cut(log);
        record->frame_times_ns = counted_intervals(log.intervals_ns);
        record->frame_summary = summarize_frame_times(record->frame_times_ns, stutter_ms);
        // These two are set after the summary is assigned, because that assignment replaces the
        // whole structure. The number of frames comes from the log itself, not from the intervals
        // that were kept.
        record->frame_summary.frames_seen = log.frames;
        record->frame_summary.cut_logs = cut ? 1 : 0;
        record->has_frame_times = true;
    } catch (const Error &error) {
        // The outcome changes before the finished step looks at it, so a run without a readable
        // log counts as a failure towards stopping its cell. has_frame_times is set last above and
        // is not reached when reading throws.
        record->result.outcome = RunOutcome::failed;
        record->result.reason = std::string("no frame times: ") + error.what();
    }
}

// What the runs so far say about each cell, for the next run.
struct RunState {
    Progress progress;
    // Indexed by cell, like the counts below. The state outlives one schedule, so a cell that
    // stopped in the planned runs is also skipped in the rounds added later.
    std::vector<bool> cell_stopped;
    std::vector<int> completed, failures;
};

/*
 * Runs a schedule until it ends or an interrupt comes, adding each run's
 * row to runs.csv as it ends so that a sweep cut short still leaves what
 * it measured.
 * A cell stops at a failure as cell_stops says; its failure is then its
 * result, beside the runs it completed.
 */
void run_runs(const std::vector<ScheduledRun> &schedule, const SweepOptions &options, const SweepSetup &setup,
              SweepResults *results, RunState *state, std::ostream &err)
{
    std::string csv_path = setup.output_dir + "/runs.csv";
    int jobs = jobs_for(options);
    // Counted runs take a slot of the pool of the sweeps on these cores,
    // so that shards started together share them.
    std::vector<int> cpus = allowed_cpus();
    std::string pool = job_pool_for(cpus);
    int slots = std::max(jobs, static_cast<int>(cpus.size()));
    std::vector<RunRecord> records(schedule.size());
    int started = static_cast<int>(results->runs.size());
    size_t considered = 0; // runs started or skipped so far
    ParallelTasks tasks;
    tasks.count = schedule.size();
    tasks.stop = interrupt_requested;
    tasks.wanted = [&](size_t i) {
        considered = i + 1;
        if (state->cell_stopped[static_cast<size_t>(schedule[i].cell)])
            return false;
        records[i].order = started++;
        return true;
    };
    const RunSettings settings = run_settings(options);
    // On a thread of its own when counted runs go side by side.
    tasks.work = [&](size_t i) {
        const ScheduledRun &scheduled = schedule[i];
        const Cell &cell = results->cells[static_cast<size_t>(scheduled.cell)];
        RunRecord &record = records[i];
        record.cell = scheduled.cell;
        record.warmup = scheduled.warmup;
        record.index = scheduled.index;
        ProbeRequest probe;
        if (options.frame_times)
            probe.frame_log = frame_log_path(setup, record.order);
        RunRequest request = request_for(settings, setup, cell, probe);
        if (options.counted.enabled) {
            JobSlot slot;
            try {
                slot = take_job_slot(pool, slots, estimated_run_cost(cell), interrupt_requested);
            } catch (const Error &error) {
                record.result.outcome = RunOutcome::failed;
                record.result.reason = error.what();
                return;
            }
            if (!slot.held()) {
                record.result.outcome = RunOutcome::interrupted;
                record.result.reason = "interrupted";
                return;
            }
            run_counted(options, setup, request, cell, scheduled, &record);
            return;
        }
        request.native_counters = true;
        record.result = run_with_retry(request);
        if (options.frame_times)
            take_frame_times(frame_log_path(setup, record.order), options.stutter_ms, &record);
    };
    tasks.finished = [&](size_t i) {
        const ScheduledRun &scheduled = schedule[i];
        size_t cell_index = static_cast<size_t>(scheduled.cell);
        const Cell &cell = results->cells[cell_index];
        if (!options.frame_times)
            records[i].order = static_cast<int>(results->runs.size());
        results->runs.push_back(std::move(records[i]));
        const RunResult &result = results->runs.back().result;
        state->completed[cell_index] += result.outcome == RunOutcome::ok ? 1 : 0;
        state->failures[cell_index] += result.outcome == RunOutcome::failed ? 1 : 0;
        if (!state->cell_stopped[cell_index] &&
            cell_stops(state->completed[cell_index], state->failures[cell_index])) {
            state->cell_stopped[cell_index] = true;
            state->progress.total_runs -= runs_of_cell_from(schedule, considered, scheduled.cell);
        }
        const RunRecord &record = results->runs.back();
        std::string measured = record.has_counts
                                   ? fmt::format("{:.0f} {}",
                                                 record.counted.per_frame.*lead_measure(true).counted_field,
                                                 lead_measure(true).words)
                                   : std::string();
        report_progress(err, &state->progress, scheduled, cell, result, measured);
        try {
            append_runs_csv_row(csv_path, *results, results->runs.size() - 1);
        } catch (const Error &) {
            finish_progress(err, state->progress); // the message goes on a line of its own
            throw;
        }
    };
    run_in_parallel(jobs, tasks);
}

/*
 * The planned schedule, then with --until one more round at a time while
 * the sweep's own comparisons need it (sweep/until.h). An added round holds
 * every cell once, its pairs back to back, in an order of its own seed.
 */
void run_schedule(const SweepOptions &options, const SweepSetup &setup, SweepResults *results, std::ostream &err)
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<int> groups = pairing_groups(results->cells);
    std::vector<ScheduledRun> schedule = make_schedule(groups, options.warmups, options.runs, options.sequential,
                                                       options.seed);
    size_t cells = results->cells.size();
    if (options.counted.enabled && !options.sequential) {
        std::vector<double> costs;
        for (const Cell &cell : results->cells)
            costs.push_back(estimated_run_cost(cell));
        schedule = longest_first(schedule, costs);
    }
    RunState state{start_progress(isatty(2) != 0, static_cast<int>(schedule.size()), static_cast<int>(cells),
                                  options.warmups, options.runs),
                   std::vector<bool>(cells, false), std::vector<int>(cells, 0), std::vector<int>(cells, 0)};
    run_runs(schedule, options, setup, results, &state, err);
    finish_progress(err, state.progress);
    state.progress.line_open = false;
    if (options.until_percent > 0.0 && !interrupt_requested()) {
        int round = options.runs;
        std::string summary_path = setup.output_dir + "/summary.json";
        // Each look writes summary.json, and is judged on the model it wrote
        // rather than on the file read back.
        auto look_at = [&](const UntilFacts &facts) {
            results->context.until = facts;
            LabelledSummary written;
            written.label = summary_path;
            written.summary.path = summary_path;
            static_cast<SweepSummary &>(written.summary) = summarize(*results);
            written.summary.schema_version = summary_schema_version;
            write_file_atomically(summary_path, summary_text(written.summary));
            return written;
        };
        auto run_round = [&] {
            std::vector<ScheduledRun> more = make_schedule(groups, 0, 1, false,
                                                           options.seed + static_cast<std::uint64_t>(round));
            for (ScheduledRun &run : more) {
                run.index = round;
                state.progress.total_runs += state.cell_stopped[static_cast<size_t>(run.cell)] ? 0 : 1;
            }
            ++state.progress.runs;
            run_runs(more, options, setup, results, &state, err);
            finish_progress(err, state.progress);
            state.progress.line_open = false;
            ++round;
            return !interrupt_requested();
        };
        double so_far = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        UntilEnd end = measure_until(options.until_percent, options.max_seconds, so_far, options.runs, look_at,
                                     run_round);
        err << "spritebench-sweep: " << end.line << "\n";
        if (!end.done)
            results->until_warning = end.line;
    }
    // The jobs a counted sweep records are those it ran with: on the cores
    // it was pinned to, which its context was taken before.
    if (results->context.counted)
        results->context.counted->jobs = jobs_for(options);
}

SweepContext sweep_context(const SweepOptions &options, const SweepSetup &setup, const XvfbServer &xvfb)
{
    SweepContext context;
    context.machine = machine_facts();
    add_setup_context(&context, setup.runtimes, setup.drivers, xvfb);
    add_options_context(&context, options);
    // The context names just the first benchmark and image; the full lists are in the results that
    // planned_results fills.
    context.benchmark = setup.benchmarks.front().path;
    context.image = setup.images.front().path;
    context.probe = setup.probe;
    const char *inherited = std::getenv("LD_LIBRARY_PATH");
    context.inherited_ld_library_path = inherited ? inherited : "";
    context.started = utc_timestamp();
    return context;
}

// The cells of the matrix on the runtimes found, before any run.
SweepResults planned_results(const SweepOptions &options, const SweepSetup &setup)
{
    SweepResults results;
    results.seed = options.seed;
    results.planned_runs_per_cell = options.runs;
    results.benchmarks = setup.benchmarks;
    results.frame_times = options.frame_times;
    results.placement_seed = options.placement_seed;
    results.trace = options.trace;
    results.stutter_ms = options.stutter_ms;
    results.images = setup.images;
    results.counted = options.counted.enabled;
    results.frames = options.frames;
    results.profile_functions = options.counted.profile_functions;
    results.cells = cells_of_shard(build_cells(resolved_axes(options.axes, resolved_names(setup))), options.shard);
    return results;
}

// Starts Xvfb where a driver needs it, runs the schedule and stops Xvfb,
// whatever ends the runs.
void measure(const SweepOptions &options, SweepSetup *setup, SweepResults *results, std::ostream &err)
{
    catch_interrupts();
    prepare_for_runs();
    XvfbServer xvfb = start_xvfb_for(options.axes.of(AxisId::size), &setup->drivers);
    results->context = sweep_context(options, *setup, xvfb);
    std::vector<std::string> warnings;
    // Pinned after Xvfb has started, so that it keeps cores of its own.
    MachineWatch watch = start_machine_watch(options.cpus);
    if (watch.pinned)
        err << "spritebench-sweep: runs on cores " << cpu_list_text(watch.cpus)
            << (options.cpus == "auto" ? " (the fewest device interrupts and least busy)" : "") << "\n";
    run_schedule(options, *setup, results, err);
    if (options.native_profile.enabled)
        take_native_profiles(options, *setup, results, err);
    results->context.cpus = finish_machine_watch(watch, &warnings);
    // The runs are over; every other way out stops the server in its destructor.
    stop_xvfb(&xvfb);
    if (!results->until_warning.empty())
        warnings.push_back(results->until_warning);
    results->context.warnings = warnings;
    for (const std::string &warning : warnings)
        err << "spritebench-sweep: warning: " << warning << "\n";
    results->interrupted = interrupt_requested();
    results->context.finished = utc_timestamp();
    results->context.interrupted = results->interrupted;
}

} // namespace

int run_sweep(const SweepOptions &options, std::ostream &out, std::ostream &err)
{
    SweepSetup setup = check_setup(options);
    SweepResults results = planned_results(options, setup);
    // A CI matrix may be wider than the plan: such a shard is no failure,
    // and its empty result joins the others in merge.
    if (results.cells.empty())
        err << fmt::format("spritebench-sweep: shard {}/{} holds no cell (the plan has fewer configurations "
                           "than shards): it writes an empty result, which merge joins with the other shards\n",
                           options.shard.index, options.shard.count);
    else if (options.until_percent > 0.0 && !compares_anything(results.cells))
        throw Error("--until adds rounds until the sweep's comparisons are decided, and this matrix compares "
                    "nothing: give two benchmarks, images or runtimes");
    prepare_output_dir(setup.output_dir, options.force, "sweep", is_sweep_output, files_read(setup));
    write_runs_csv(setup.output_dir + "/runs.csv", results);
    std::error_code error;
    if (options.frame_times && !fs::create_directories(setup.output_dir + "/" + frame_times_dir, error) && error)
        throw Error("cannot create \"" + setup.output_dir + "/" + frame_times_dir + "\": " + error.message());
    measure(options, &setup, &results, err);

    SweepSummary summary = summarize(results);
    // Counted runs measure counts; their frame rates under callgrind say
    // nothing of the machine's noise.
    std::vector<std::string> noisy = options.counted.enabled ? std::vector<std::string>() : noise_lines(summary);
    for (const std::string &line : noisy) {
        summary.context.warnings.push_back(line);
        err << "spritebench-sweep: " << line << "\n";
    }
    std::vector<std::string> written = write_outputs(OutputsOf::sweep, setup.output_dir, results, summary, err);
    out << terminal_tables(summary);
    // Each failed cell's reason stays on the terminal, below the table.
    for (size_t i = 0; i < summary.cells.size(); ++i)
        if (summary.cells[i].failure)
            err << "spritebench-sweep: cell " << i + 1 << " ("
                << escape_unprintable(cell_key(summary.cells[i].cell)) << ") failed: "
                << escape_unprintable(
                       failure_text(summary.cells[i].failure->reason, summary.cells[i].failure->stderr_line))
                << "\n";
    if (results.interrupted)
        err << "spritebench-sweep: interrupted; wrote what was measured into " << setup.output_dir << "\n";
    out << output_line(setup.output_dir, written);
    return every_cell_ok(summary) && !results.interrupted ? 0 : 1;
}

} // namespace sweep
