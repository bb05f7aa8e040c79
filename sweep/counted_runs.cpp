// Counted runs of a sweep, and the directories their dumps go to.
#include "sweep/counted_runs.h"

#include <sched.h>

#include <filesystem>

#include "sweep/counted/counted.h"
#include "sweep/error.h"
#include "sweep/outputs/outputs.h"

namespace sweep {

namespace fs = std::filesystem;

// Works byte by byte and keeps the length, so "a/b c" gives "a-b-c" and a letter of several UTF-8
// bytes gives several dashes.
std::string cell_slug(const Cell &cell)
{
    std::string slug = cell_key(cell);
    for (char &c : slug) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        if (!plain)
            c = '-';
    }
    // A leading dot would hide the directory, and a key of ".." would name the parent of
    // callgrind/; it becomes "-." instead.
    if (!slug.empty() && slug[0] == '.')
        slug[0] = '-';
    return slug;
}

int jobs_for(const SweepOptions &options)
{
    // Without counting, a --jobs value has no effect.
    if (!options.counted.enabled)
        return 1;
    if (options.jobs > 0)
        return options.jobs;
    // The affinity mask follows limits such as taskset, where the machine's core count would not.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

void run_counted(const SweepOptions &options, const SweepSetup &setup, const RunRequest &request, const Cell &cell,
                 const ScheduledRun &scheduled, RunRecord *record)
{
    fs::path cell_dir = fs::absolute(setup.output_dir) / callgrind_dir_name / cell_slug(cell);
    std::string run_name = (scheduled.warmup ? "warmup-" : "run-") + std::to_string(scheduled.index + 1);
    // Named by run within the cell's directory, as ".run-1.dumps" for index 0, so runs going side
    // by side keep their dumps apart.
    fs::path dump_dir = cell_dir / ("." + run_name + ".dumps");
    std::error_code error;
    // Dumps left by an interrupted sweep would otherwise be among the files take_counted_run
    // searches. A failure here is not reported.
    fs::remove_all(dump_dir, error);
    // create_directories also returns false, with no error set, for a directory that is already
    // there, hence both tests.
    if (!fs::create_directories(dump_dir, error) && error) {
        record->result.outcome = RunOutcome::failed;
        record->result.reason = "cannot create " + dump_dir.string() + ": " + error.message();
        return;
    }
    record->result = run_benchmark(under_callgrind(request, options.counted, dump_dir.string()));
    if (record->result.outcome != RunOutcome::ok) {
        fs::remove_all(dump_dir, error);
        return;
    }
    try {
        record->counted = take_counted_run(dump_dir.string(), (cell_dir / ("callgrind.out." + run_name)).string(),
                                           options.frames);
        // Named relative to the output directory, as the summary keeps it.
        record->counted.file =
            (fs::path(callgrind_dir_name) / cell_slug(cell) / ("callgrind.out." + run_name)).string();
        // Set last: a throw from take_counted_run skips it, and the handler turns the completed
        // run into a failed one.
        record->has_counts = true;
    } catch (const Error &failure) {
        fs::remove_all(dump_dir, error);
        record->result.outcome = RunOutcome::failed;
        record->result.reason = std::string("no counts: ") + failure.what();
    }
}

} // namespace sweep
