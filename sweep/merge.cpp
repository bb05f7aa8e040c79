// Joining shards: their plans checked against each other, their cells put
// back in the plan's order, and the outputs written from the joined model.
#include "sweep/merge.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/context.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/output_dir.h"
#include "sweep/outputs/outputs.h"
#include "sweep/plan/matrix.h"
#include "sweep/summary/reader.h"
#include "sweep/text.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// One input directory and its summary. The order of summary.cells matters: the cell numbers in the
// directory's runs.csv are positions in it, counted from 1.
struct ShardOutput {
    std::string dir;
    SummaryFile summary;
};

// The digest stands beside the name, so two files of one name but different content make the plans
// differ.
std::string files_text(const std::vector<Benchmark> &files)
{
    std::string text;
    for (const Benchmark &file : files)
        text += (text.empty() ? "" : ", ") + file.name + " " + file.sha256;
    return text;
}

/*
 * What makes two shards parts of one plan, each as text: the axes as
 * given, the benchmarks and images with their digests, and every setting
 * that changes what a run measures. The run order's seed and the jobs do
 * not.
 */
std::vector<std::pair<std::string, std::string>> plan_facts(const SummaryFile &summary)
{
    const SweepContext &c = summary.context;
    std::vector<std::pair<std::string, std::string>> facts;
    // Each axis is a fact of its own, so the error can name the axis that differs. The values are
    // joined in order, and the same values in another order count as another plan.
    for (const auto &[key, values] : c.axis_values)
        facts.push_back({key, fmt::format("{}", fmt::join(values, ","))});
    std::string runtimes;
    for (const RuntimeFacts &runtime : c.runtimes)
        runtimes += (runtimes.empty() ? "" : ", ") + runtime.name + " (SDL " + runtime.version + ")";
    facts.push_back({"runtimes", runtimes});
    facts.push_back({"benchmarks", files_text(summary.benchmarks)});
    facts.push_back({"images", files_text(summary.images)});
    facts.push_back({"runs per cell", std::to_string(c.runs)});
    facts.push_back({"warm-up runs", std::to_string(c.warmups)});
    // With a fixed number of frames the seconds are left out of the comparison: two shards of 600
    // frames agree even if their contexts record different run times.
    facts.push_back({"run time", c.frames > 0 ? "fixed work" : fmt::format("{} s", c.run_seconds)});
    facts.push_back({"frames", std::to_string(c.frames)});
    facts.push_back({"frame times", c.frame_times ? "recorded" : "not recorded"});
    // Tests whether a seed is there, not its value, so a seed of 0 is still told from none.
    facts.push_back({"placement seed", c.placement_seed ? std::to_string(*c.placement_seed) : "none"});
    // Keeps shard 1/3 from being joined with shard 2/4, whose cells were divided differently.
    facts.push_back({"shards", std::to_string(c.shard_count)});
    facts.push_back({"environment (--env)", environment_text(c)});
    // One fact for the whole counting setup: a counted shard never matches a wall-clock one, and
    // two counted ones must agree in caches, clock and threads too.
    facts.push_back(
        {"counting", c.counted
                         ? fmt::format("counted, {} warm-up frames, caches I1 {} D1 {} LL {}, {}, threads {}",
                                       c.counted->warmup_frames, c.counted->i1, c.counted->d1, c.counted->ll,
                                       clock_text(*c.counted), threads_text(*c.counted))
                         : "wall clock"});
    return facts;
}

// Comparing each shard with the first is enough, since shards that equal it equal each other.
// Needs at least one shard.
void check_one_plan(const std::vector<ShardOutput> &shards)
{
    auto first = plan_facts(shards.front().summary);
    for (size_t s = 1; s < shards.size(); ++s) {
        auto other = plan_facts(shards[s].summary);
        for (size_t i = 0; i < first.size() && i < other.size(); ++i)
            if (first[i] != other[i])
                throw Error(fmt::format("{} and {} are shards of different plans: {} {} against {}",
                                        shards.front().dir, shards[s].dir, first[i].first, first[i].second,
                                        other[i].second));
    }
    // Catches the same directory given twice as well as two outputs of one shard; the indices may
    // have gaps, which run_merge reports as missing cells.
    std::set<int> indices;
    for (const ShardOutput &shard : shards)
        if (!indices.insert(shard.summary.context.shard_index).second)
            throw Error(fmt::format("{}: shard {}/{} is given twice", shard.dir, shard.summary.context.shard_index,
                                    shard.summary.context.shard_count));
}

// The whole plan's cells in their order, from the axes the shards record.
std::vector<std::string> plan_order(const SummaryFile &summary)
{
    MatrixAxes axes;
    for (const auto &[key, values] : summary.context.axis_values)
        for (const Axis &row : sweep::axes())
            if (row.context_key && key == row.context_key)
                axes.of(row) = values;
    // The names come from the summary, not from a new search of this machine, so a merge can run
    // where the benchmarks and images are not installed.
    ResolvedNames names;
    for (const Benchmark &benchmark : summary.benchmarks)
        names[Reaches::executable].push_back(benchmark.name);
    for (const SpriteImage &image : summary.images)
        names[Reaches::sprite_image].push_back(image.name);
    for (const RuntimeFacts &runtime : summary.context.runtimes)
        names[Reaches::library_path].push_back(runtime.name);
    for (const DriverFacts &driver : summary.context.video_drivers)
        names[Reaches::video_driver].push_back(driver.name);
    std::vector<std::string> keys;
    // If build_cells throws, the list stays empty. In run_merge each cell then has the same
    // position, the stable sort leaves them as read, and no cell is reported missing.
    try {
        for (const Cell &cell : build_cells(resolved_axes(axes, names)))
            keys.push_back(cell_key(cell));
    } catch (const Error &) {
        // An axis the context does not record: the shards' own order then.
    }
    return keys;
}

// The shards' runs.csv rows under one header, each row's cell number made
// the joined sweep's.
std::string joined_runs(const std::vector<ShardOutput> &shards, const std::map<std::string, int> &number_of)
{
    // The first shard's header stands for all, and the others must match it exactly, or their
    // values would land under the wrong columns.
    std::string header, rows;
    for (const ShardOutput &shard : shards) {
        std::istringstream lines(read_file(shard.dir + "/runs.csv"));
        std::string line;
        std::getline(lines, line);
        if (header.empty())
            header = line;
        else if (line != header)
            throw Error(shard.dir + "/runs.csv has other columns than " + shards.front().dir + "/runs.csv");
        while (std::getline(lines, line)) {
            std::size_t comma = line.find(',');
            // Text that is no number gives 0, which the range test below refuses along with
            // numbers past the shard's cells.
            int cell = std::atoi(line.substr(0, comma).c_str());
            const std::vector<CellOutcome> &cells = shard.summary.cells;
            if (cell < 1 || static_cast<std::size_t>(cell) > cells.size())
                throw Error(fmt::format("{}/runs.csv: a row of cell {}, which its summary does not have",
                                        shard.dir, cell));
            // The number leads from the shard's cell to its key and from there to the joined
            // number: if a shard's second cell is the fifth of the whole, its rows change from
            // "2,..." to "5,...". The rest of the row, comma included, stays as it was.
            rows += std::to_string(number_of.at(cell_key(cells[static_cast<std::size_t>(cell - 1)].cell))) +
                    line.substr(comma) + "\n";
        }
    }
    return header + "\n" + rows;
}

// A source that does not exist is no error, as not every sweep writes these directories.
void copy_tree(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    if (!fs::exists(from, error))
        return;
    fs::create_directories(to, error);
    // Where several shards copy into one directory, a file already there stays, so the first shard
    // given wins for a repeated name.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, error);
    if (error)
        throw Error("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
}

} // namespace

// Reads and checks all shards, builds one summary from them, then writes the outputs. Returns 0
// when the plan is complete and its cells are ok, otherwise 1; input that cannot be joined throws
// Error.
int run_merge(const MergeOptions &options, std::ostream &out, std::ostream &err)
{
    std::vector<ShardOutput> shards;
    std::vector<NamedPath> inputs;
    for (const std::string &dir : options.inputs) {
        std::error_code error;
        if (!fs::is_directory(dir, error))
            throw Error("\"" + dir + "\" is not a sweep's output directory");
        shards.push_back({dir, read_summary(dir + "/summary.json")});
        inputs.push_back({"the shard", dir});
    }
    // Checked before anything is written or, with --force, removed.
    check_outputs_apart("merge", inputs, {{"-o", options.output_dir}});
    check_one_plan(shards);

    // The cells, each once, in the plan's order.
    SweepSummary merged;
    merged.version = SPRITEBENCH_VERSION;
    // The first shard's context can stand for all because check_one_plan found the settings equal;
    // what may differ, such as times and warnings, is joined further down.
    merged.context = shards.front().summary.context;
    merged.benchmarks = shards.front().summary.benchmarks;
    merged.images = shards.front().summary.images;
    std::map<std::string, std::string> owner;
    for (const ShardOutput &shard : shards)
        for (const CellOutcome &cell : shard.summary.cells) {
            std::string key = cell_key(cell.cell);
            // emplace leaves an existing entry alone, so on a repeat found->second still names the
            // directory that brought the cell first.
            auto [found, fresh] = owner.emplace(key, shard.dir);
            if (!fresh)
                throw Error(fmt::format("cell {} is in {} and in {}: a cell belongs to one shard",
                                        escape_unprintable(key), found->second, shard.dir));
            merged.cells.push_back(cell);
        }
    std::vector<std::string> order = plan_order(shards.front().summary);
    // A cell that is not in the plan's order gets the position past its end and so sorts behind
    // the known ones.
    auto position = [&](const CellOutcome &cell) {
        auto found = std::find(order.begin(), order.end(), cell_key(cell.cell));
        return found - order.begin();
    };
    std::stable_sort(merged.cells.begin(), merged.cells.end(),
                     [&](const CellOutcome &a, const CellOutcome &b) { return position(a) < position(b); });
    // Has to follow the sort, since these numbers are the final positions, counted from 1, that
    // joined_runs writes into the rows.
    std::map<std::string, int> number_of;
    for (size_t i = 0; i < merged.cells.size(); ++i)
        number_of[cell_key(merged.cells[i].cell)] = static_cast<int>(i) + 1;

    // The joined context: the whole plan, its times from the first start
    // to the last end, every shard's warnings and what the merge found.
    SweepContext &context = merged.context;
    // The result now describes itself as an undivided sweep. The original count is still needed
    // for the note on missing cells, which reads it from the first shard.
    context.shard_index = 1;
    context.shard_count = 1;
    std::set<std::string> machines;
    for (const ShardOutput &shard : shards) {
        const SweepContext &c = shard.summary.context;
        context.started = std::min(context.started, c.started);
        context.finished = std::max(context.finished, c.finished);
        context.interrupted = context.interrupted || c.interrupted;
        machines.insert(machine_name(c.machine));
        // The first shard's warnings came along with its copied context; adding them here would
        // repeat them. Those of the others get their directory in front to show their source.
        if (&shard != &shards.front())
            for (const std::string &warning : c.warnings)
                context.warnings.push_back(shard.dir + ": " + warning);
    }
    std::vector<std::string> notes;
    // The note is about frame rates, so a counted sweep goes without it however many machines took
    // part.
    if (machines.size() > 1 && !context.counted)
        notes.push_back(fmt::format("the shards ran on {} machines ({}): their frame rates compare only within a "
                                    "shard's cells",
                                    machines.size(), fmt::join(machines, "; ")));
    // Cells are counted, not shards. A missing cell does not stop the merge: the outputs are
    // written with a warning, and the exit status becomes 1.
    int missing = 0;
    for (const std::string &key : order)
        missing += number_of.count(key) ? 0 : 1;
    if (missing > 0)
        notes.push_back(fmt::format("{} of the plan's {} cells are in no shard given ({} of {} shards)", missing,
                                    order.size(), shards.size(), shards.front().summary.context.shard_count));
    for (const std::string &note : notes)
        context.warnings.push_back(note);

    // From here on the output directory changes, so the checks of plans, shard numbers and
    // repeated cells have to stand above this call.
    prepare_output_dir(options.output_dir, options.force, "sweep", is_sweep_output, inputs);
    // The rows are joined in full before the write begins, so a foreign header or an unknown cell
    // number throws without leaving a partial runs.csv.
    write_file_atomically(options.output_dir + "/runs.csv", joined_runs(shards, number_of));
    for (const ShardOutput &shard : shards) {
        copy_tree(fs::path(shard.dir) / callgrind_dir_name, fs::path(options.output_dir) / callgrind_dir_name);
        // Each shard gets a subdirectory of its own, such as shard-2, so files of the same name
        // cannot meet. check_one_plan has made sure that no index occurs twice.
        copy_tree(fs::path(shard.dir) / frame_times_dir,
                  fs::path(options.output_dir) / frame_times_dir /
                      fmt::format("shard-{}", shard.summary.context.shard_index));
    }
    // runs.csv is joined above from the shards' rows.
    std::vector<std::string> written = {"runs.csv"};
    // The results are passed empty because a merge has no runs of its own; the outputs come from
    // the joined summary.
    std::vector<std::string> from_model = write_outputs(OutputsOf::merge, options.output_dir, SweepResults(),
                                                        merged, err);
    written.insert(written.end(), from_model.begin(), from_model.end());
    out << terminal_tables(merged);
    // The notes already stand in the context's warnings; they go to the error stream as well, so
    // that they are seen even when the tables are redirected.
    for (const std::string &note : notes)
        err << "spritebench-sweep: warning: " << note << "\n";
    out << output_line(options.output_dir, written, fmt::format("{} shards joined", shards.size()));
    return missing == 0 && every_cell_ok(merged) ? 0 : 1;
}

} // namespace sweep
