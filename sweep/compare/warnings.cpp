// compare's warnings: on the files, on the cells' runs, and on the labels.
#include "sweep/compare/warnings.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "sweep/judging/cell_judgement.h"
#include "sweep/error.h"
#include "sweep/results/noise.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Joins each listed benchmark's name and the first 12 characters of its hash, in list order, so
// the same benchmarks in another order give another text. A summary that lists none gives an empty
// string.
std::string benchmark_hashes(const SummaryFile &file)
{
    std::string hashes;
    for (const Benchmark &benchmark : file.benchmarks)
        hashes += fmt::format("{}{} {}", hashes.empty() ? "" : ", ", benchmark.name,
                              benchmark.sha256.substr(0, 12));
    return hashes;
}

} // namespace

// Each later summary is held against the first, not against its neighbours: with three files the
// pairs are 0-1 and 0-2. The list must hold at least one file, since front() is taken unchecked; a
// single file adds no warning.
void warn_about_differences(const std::vector<LabelledSummary> &files, Comparison *comparison)
{
    const SummaryFile &first = files.front().summary;
    // A fact is compared as the text the warning prints, so a reported difference shows two
    // different values. The lambdas capture nothing, which lets them convert to this plain
    // function pointer.
    struct Fact {
        const char *what;
        std::string (*of)(const SummaryFile &);
    };
    // The run time goes through json's dump, which writes a double with the digits needed to read
    // it back exactly; std::to_string would round to six decimals and could hide a small
    // difference.
    const Fact facts[] = {
        {"run time (seconds)", [](const SummaryFile &f) { return nlohmann::json(f.context.run_seconds).dump(); }},
        {"runs per cell", [](const SummaryFile &f) { return std::to_string(f.context.runs); }},
        {"benchmark hash", [](const SummaryFile &f) { return benchmark_hashes(f); }},
        {"SDL versions", [](const SummaryFile &f) { return runtime_versions(f.context); }},
        {"machine",
         [](const SummaryFile &f) { return f.context.machine.hostname + ", " + f.context.machine.cpu_model; }},
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const Fact &fact : facts) {
            std::string base = fact.of(first);
            std::string other = fact.of(files[f].summary);
            if (base != other)
                comparison->warnings.push_back(fmt::format("{} and {} differ in {}: {} against {}", files[0].label,
                                                           files[f].label, fact.what, base, other));
        }
        // Counts are exact, so any change of how they were counted moves
        // them beyond the noise band by itself: said, and left to the user
        // (a study of the caches compares such sweeps on purpose).
        std::string counting = setup_difference(measuring_setup(first.context),
                                                measuring_setup(files[f].summary.context));
        if (comparison->counted && !counting.empty())
            comparison->warnings.push_back(fmt::format(
                "{} and {} were counted under different set-ups ({}): counts per frame depend on these, so "
                "every ratio holds the set-up's change as well as the builds' (merge refuses such shards); "
                "count both the same way to compare builds",
                files[0].label, files[f].label, counting));
    }
}

// Reads verdicts, intervals and states already stored in the cells, so the cells must be judged
// before this is called. Runs left out are reported for counts and times alike; what follows
// splits on whether the figures are counts.
void warn_about_runs(Comparison *comparison)
{
    for (const ComparedCell &cell : comparison->cells)
        if (!cell.left_out.empty())
            comparison->warnings.push_back(
                fmt::format("{}: {}: {}", cell.candidate, cell.configuration, cell.left_out));
    // Counts are not samples: two runs that agree say all there is. Between
    // code paths they are the cost model's answer, which the machine's time
    // can contradict.
    if (comparison->counted) {
        if (crosses_code_paths(comparison->by))
            comparison->warnings.push_back(fmt::format(
                "by {} the counts run different code, so their ratio is the cost model's answer, not the "
                "machine's: across runtimes and depths a count disagreed with this machine's time by up to "
                "2.3 times and inverted the ranking of depths (sweep/README.md, \"What a count answers\"); "
                "{}time a sweep beside it to rank code paths",
                comparison->by,
                comparison->cost_model
                    ? fmt::format("the fitted model {}'s ratio is shown beside it, itself off by {:.1f} % rms "
                                  "and {:.1f} % at worst over its calibration's pairs; ",
                                  comparison->cost_model->name, comparison->cost_model->rms_percent,
                                  comparison->cost_model->worst_percent)
                    : std::string()));
        // The checks below are about the scatter of timed runs, so a comparison of counts ends
        // here.
        return;
    }
    // A noisy machine, in one line each: runs in two clusters, and
    // intervals too wide to tell the noise threshold from a change.
    std::vector<std::string> clustered;
    int too_wide = 0;
    double widest = 0.0;
    std::string widest_text;
    for (const ComparedCell &cell : comparison->cells) {
        // Taken before the filter below, so a cell with a clear verdict or without a ratio is
        // still listed when its runs cluster.
        if (!cell.clusters.empty())
            clustered.push_back(fmt::format("{}: {} ({})", cell.candidate, cell.configuration, cell.clusters));
        // Cells whose interval cannot reach its confidence are left to the too-few-runs warning
        // further down. The negated test on the estimate turns away zero and NaN as well, before
        // the division.
        if (!cell.has_ratio || cell.verdict != Verdict::inconclusive || !cell.interval.reaches_confidence ||
            !(cell.estimate > 0.0))
            continue;
        // The width is a percentage of the estimate. An interval from 0.96 to 1.05 around 1.00 is
        // 9 % wide; with a noise band of +-3 %, 6 % from edge to edge, the cell is counted as too
        // wide.
        double width = 100.0 * (cell.interval.high - cell.interval.low) / cell.estimate;
        if (width <= 2.0 * comparison->noise_percent)
            continue;
        ++too_wide;
        // A strict comparison, so the first of equally wide cells is the one named.
        if (width > widest) {
            widest = width;
            widest_text = fmt::format("{}: {}, {:.1f} % wide", cell.candidate, cell.configuration, width);
        }
    }
    if (!clustered.empty())
        comparison->warnings.push_back(clustered_cells_line(clustered));
    if (too_wide > 0)
        comparison->warnings.push_back(
            fmt::format("noisy machine: {} inconclusive cell(s) have intervals wider than the +-{} % they must "
                        "tell apart, the widest {}; {}",
                        too_wide, comparison->noise_percent, widest_text, noisy_machine_remedy));
    int too_few = 0;
    int few = 0;
    int stalled = 0;
    for (const ComparedCell &cell : comparison->cells) {
        // Both sides' stalls are summed but the cell counts once: 2 and 1 stalled runs add 1 here.
        // This stands before the ratio check so that a compared cell without a ratio is still
        // counted.
        stalled += cell.baseline_stalls + cell.candidate_stalls > 0 && cell.state == CellState::compared ? 1 : 0;
        if (!cell.has_ratio)
            continue;
        too_few += cell.interval.reaches_confidence ? 0 : 1;
        // The side with fewer runs decides: 9 against 3 is judged as 3. One cell may be in this
        // count and in too_few, and then both warnings include it.
        few += std::min(cell.baseline_runs, cell.candidate_runs) < few_runs ? 1 : 0;
    }
    if (too_few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have too few runs for a 95 % interval (the exact distribution of their "
                        "counts cannot reach it); their verdicts are inconclusive",
                        too_few));
    if (stalled > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have runs at 0 fps, which drew nothing: they count as "
                        "the slowest runs there can be",
                        stalled));
    if (few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have fewer than {} runs on a side, so their intervals are wide", few,
                        few_runs));
}

// Looks at every pair once and throws at the first clash of labels.
void check_labels(const std::vector<LabelledSummary> &files, Comparison *comparison)
{
    for (size_t f = 0; f < files.size(); ++f) {
        for (size_t g = f + 1; g < files.size(); ++g) {
            // Compares file identity rather than spelling, so a link or a relative path to one
            // file counts as the same. With the error_code overload a failed lookup does not throw
            // but returns false, and two equal labels are then refused as different files.
            std::error_code error;
            bool same = std::filesystem::equivalent(files[f].summary.path, files[g].summary.path, error);
            if (files[f].label == files[g].label && !same)
                throw Error(fmt::format("two summaries are labelled {}: tell them apart as LABEL=FILE",
                                        escape_unprintable(files[f].label)));
            if (same)
                comparison->warnings.push_back(
                    files[f].label == files[g].label
                        ? fmt::format("{} is given twice: it is compared with itself", files[f].label)
                        : fmt::format("{} and {} are the same file: it is compared with itself", files[f].label,
                                      files[g].label));
        }
    }
}

} // namespace sweep
