// Summaries from the real writer, and the history subcommand as a child.
#include "tests/support/history_support.h"

#include <filesystem>

#include "sweep/files.h"
#include "sweep/summary/writer.h"
#include "sweep/results/results.h"

// Builds a sweep's results in memory, cell by cell and run by run, then passes them through the
// sweep's own summarize and summary_text, so that the summary.json on disk has the form the real
// writer gives it. runs_around makes rates to put in such cells, and run_history starts the built
// program on what was written, by default in the directory that holds the summaries.
std::string write_test_summary(const TempDir &dir, const std::string &name,
                               const std::vector<SummaryCellSpec> &cells, const std::string &started,
                               const SummarySetup &setup)
{
    sweep::SweepResults results;
    results.context.started = started;
    results.context.machine.hostname = setup.hostname;
    results.context.machine.cpu_model = "Test CPU";
    results.context.counted = setup.counting;
    results.images = {{"icon.bmp", "/usr/share/spritebench/icon.bmp", setup.image_sha256}};
    for (const SummaryCellSpec &cell : cells) {
        bool listed = false;
        for (const sweep::Benchmark &benchmark : results.benchmarks)
            listed = listed || benchmark.name == cell.benchmark;
        // A name is listed once, at its first appearance: cells naming a, b, a list a and b. A
        // cell without a name adds nothing here.
        if (!cell.benchmark.empty() && !listed)
            results.benchmarks.push_back({cell.benchmark, "/usr/bin/" + cell.benchmark, std::string(64, 'b')});
    }
    if (results.benchmarks.empty())
        results.benchmarks = {{"spritebench", "/usr/bin/spritebench", setup.benchmark_sha256}};
    // The first cell alone sets the planned number of runs, so a later cell with fewer or more
    // rates departs from the plan.
    size_t runs = cells.empty() ? 0 : cells.front().rates.size();
    results.planned_runs_per_cell = static_cast<int>(runs);
    for (size_t c = 0; c < cells.size(); ++c) {
        sweep::Cell cell;
        cell.runtime = "system";
        cell.driver = "dummy";
        cell.width = 640;
        cell.height = 480;
        cell.depth = 8;
        cell.flags = 0;
        cell.sprites = cells[c].sprites;
        cell.benchmark = cells[c].benchmark;
        results.cells.push_back(cell);
        for (size_t r = 0; r < cells[c].rates.size(); ++r) {
            sweep::RunRecord run;
            // Runs refer to their cell by its position in results.cells, which equals c because
            // each spec adds exactly one cell.
            run.cell = static_cast<int>(c);
            run.index = static_cast<int>(r);
            run.result.outcome = sweep::RunOutcome::ok;
            run.result.exit_status = 0;
            run.result.report.has_frame_rate = true;
            run.result.report.frame_rate = cells[c].rates[r];
            run.result.has_usage = true;
            run.result.usage.user_seconds = 0.5 + 0.01 * static_cast<double>(r);
            run.result.usage.max_rss_kib = 20000;
            // instructions may be shorter than rates; the runs past its end carry no counts, while
            // a single counted run marks the whole sweep as counted.
            if (r < cells[c].instructions.size()) {
                double instructions = cells[c].instructions[r];
                std::uint64_t frames = setup.counting ? setup.counting->frames : 10;
                results.counted = true;
                results.frames = frames;
                run.has_counts = true;
                run.counted.frames = frames;
                // All but the fifth value scale with the instructions: 1000 of them give 230, 120,
                // 20, 0.5 and 1430 after the first.
                run.counted.per_frame = {
                    instructions, 0.23 * instructions, 0.12 * instructions, 0.02 * instructions,
                    0.5,          1.43 * instructions};
            }
            results.runs.push_back(run);
        }
    }
    std::string sweep_dir = dir.file(name);
    std::filesystem::create_directories(sweep_dir);
    sweep::write_file_atomically(sweep_dir + "/summary.json", sweep::summary_text(sweep::summarize(results)));
    return sweep_dir;
}

std::vector<double> runs_around(double rate)
{
    std::vector<double> runs;
    // For a rate of 2000 this gives 1980 to 2020 in steps of 5; the odd number of runs puts the
    // rate itself in the middle.
    for (int i = -4; i <= 4; ++i)
        runs.push_back(rate * (1.0 + 0.0025 * i));
    return runs;
}

ProgramRun run_history(const TempDir &dir, const std::vector<std::string> &arguments, const std::string &cwd)
{
    std::vector<std::string> argv = {SWEEP_EXECUTABLE, "history"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {}, cwd.empty() ? dir.path : cwd, 60.0);
}
