// Matching cells, pairing their runs, intervals and verdicts, and the gate.
#include "sweep/compare/compare.h"

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "sweep/compare/comparison_output.h"
#include "sweep/compare/comparison_statistics.h"
#include "sweep/compare/html_compare.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/results/statistics.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Below this many runs on a side an interval is wide; below the rank
// tests' minimum (6 pairs, 4 runs a side) it cannot reach 95 % at all.
const int few_runs = 9;

// ---------------------------------------------------------------------------
// One cell against another

std::vector<double> logs_of(const std::vector<double> &rates)
{
    std::vector<double> logs;
    for (double rate : rates) {
        if (rate > 0.0)
            logs.push_back(std::log(rate));
    }
    return logs;
}

/*
 * Log ratios of the runs both cells ran in the same round. Summaries of
 * version 1 have no rounds: their runs pair by position, which is the
 * round for cells that failed nowhere.
 */
std::vector<double> paired_log_ratios(const SummaryCell &baseline, const SummaryCell &candidate)
{
    std::map<int, double> by_round;
    for (size_t i = 0; i < baseline.runs.size(); ++i)
        by_round[baseline.rounds.empty() ? static_cast<int>(i) : baseline.rounds[i]] = baseline.runs[i];
    std::vector<double> ratios;
    for (size_t i = 0; i < candidate.runs.size(); ++i) {
        auto found = by_round.find(candidate.rounds.empty() ? static_cast<int>(i) : candidate.rounds[i]);
        if (found != by_round.end() && found->second > 0.0 && candidate.runs[i] > 0.0)
            ratios.push_back(std::log(candidate.runs[i] / found->second));
    }
    return ratios;
}

void measure(const SummaryCell &baseline, const SummaryCell &candidate, const Comparison &comparison,
             ComparedCell *compared)
{
    compared->baseline_runs = static_cast<int>(baseline.runs.size());
    compared->candidate_runs = static_cast<int>(candidate.runs.size());
    compared->baseline_median = summarize_runs(baseline.runs).median;
    compared->candidate_median = summarize_runs(candidate.runs).median;
    if (baseline.runs.empty() || candidate.runs.empty() || !(compared->baseline_median > 0.0))
        return;
    compared->has_ratio = true;
    compared->ratio = compared->candidate_median / compared->baseline_median;

    Shift shift;
    if (comparison.paired) {
        std::vector<double> ratios = paired_log_ratios(baseline, candidate);
        compared->pairs = static_cast<int>(ratios.size());
        shift = paired_shift(ratios);
    } else {
        shift = separate_shift(logs_of(baseline.runs), logs_of(candidate.runs));
    }
    compared->estimate = std::exp(shift.estimate);
    compared->interval = {std::exp(shift.low), std::exp(shift.high), shift.reaches_confidence};
    if (!comparison.paired)
        compared->interval = widened_by_drift(compared->interval, comparison.drift_percent);
    compared->confidence = shift.confidence;
    compared->p_value = shift.p_value;
    compared->verdict = verdict_for(compared->interval, comparison.noise_percent);
}

std::string round_list(const std::vector<int> &rounds)
{
    std::vector<std::string> numbers;
    for (int round : rounds)
        numbers.push_back(std::to_string(round + 1));
    return fmt::format("{} {}", rounds.size() == 1 ? "round" : "rounds", fmt::join(numbers, ", "));
}

// The rounds of each side that the other has no completed run of, 0-based.
std::vector<int> rounds_missing_from(const SummaryCell &cell, const SummaryCell &other)
{
    std::set<int> present;
    for (size_t i = 0; i < cell.runs.size(); ++i)
        present.insert(cell.rounds.empty() ? static_cast<int>(i) : cell.rounds[i]);
    std::vector<int> missing;
    for (size_t i = 0; i < other.runs.size(); ++i) {
        int round = other.rounds.empty() ? static_cast<int>(i) : other.rounds[i];
        if (!present.count(round))
            missing.push_back(round);
    }
    return missing;
}

/*
 * What a comparison of cells with failed runs left out: paired, the rounds
 * one side did not complete; separate, the failed runs themselves. Each side
 * that failed with its first failure's reason.
 */
std::string left_out_text(const SummaryCell &baseline, const SummaryCell &candidate, bool paired)
{
    std::vector<std::string> parts;
    for (auto [cell, other, side] :
         {std::tuple{&baseline, &candidate, "baseline"}, std::tuple{&candidate, &baseline, "candidate"}}) {
        if (cell->status != "failed")
            continue;
        std::vector<int> missing = rounds_missing_from(*cell, *other);
        std::string reason = cell->failure.empty() ? "" : " (" + cell->failure + ")";
        if (paired && !missing.empty())
            parts.push_back(fmt::format("{} of the {}'s, which failed{}", round_list(missing), side, reason));
        else
            parts.push_back(fmt::format("the {}'s failed run{}", side, reason));
    }
    return parts.empty() ? "" : "left out " + fmt::format("{}", fmt::join(parts, "; "));
}

void mark(ComparedCell *compared, CellState state, const char *side, const std::string &reason)
{
    compared->state = state;
    compared->side = side;
    compared->reason = reason;
}

ComparedCell compare_cells(const SummaryCell *baseline, const SummaryCell *candidate, const Comparison &comparison)
{
    ComparedCell compared;
    if (!candidate) {
        mark(&compared, CellState::missing, "candidate", "not in the candidate");
        compared.baseline_median = summarize_runs(baseline->runs).median;
        compared.baseline_runs = static_cast<int>(baseline->runs.size());
        return compared;
    }
    if (!baseline) {
        mark(&compared, CellState::missing, "baseline", "not in the baseline");
        compared.candidate_median = summarize_runs(candidate->runs).median;
        compared.candidate_runs = static_cast<int>(candidate->runs.size());
        return compared;
    }
    measure(*baseline, *candidate, comparison, &compared);
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        // A failed run costs its round only: what both sides completed is
        // compared, and what was left out is named.
        if (cell->status == "failed" && compared.has_ratio && (!comparison.paired || compared.pairs > 0)) {
            compared.left_out = left_out_text(*baseline, *candidate, comparison.paired);
            continue;
        }
        if (cell->status == "failed") {
            mark(&compared, CellState::failed, side,
                 std::string(side) + " failed" + (cell->failure.empty() ? "" : ": " + cell->failure));
            compared.has_ratio = false;
            compared.verdict = Verdict::inconclusive;
            return compared;
        }
    }
    for (auto [cell, side] : {std::pair{candidate, "candidate"}, std::pair{baseline, "baseline"}}) {
        if (cell->status == "incomplete") {
            mark(&compared, CellState::incomplete, side,
                 fmt::format("{} incomplete: {} runs, the sweep was cut short", side, cell->runs.size()));
            return compared;
        }
    }
    if (!compared.has_ratio)
        compared.reason = compared.baseline_median > 0.0 ? "no runs" : "the baseline's median is 0";
    return compared;
}

// ---------------------------------------------------------------------------
// Warnings

std::string context_text(const nlohmann::json &context, const char *key)
{
    const nlohmann::json &value = context.value(key, nlohmann::json());
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string runtime_versions(const nlohmann::json &context)
{
    std::string versions;
    for (const nlohmann::json &runtime : context.value("runtimes", nlohmann::json::array()))
        versions += fmt::format("{}{} {}", versions.empty() ? "" : ", ", runtime.value("name", "?"),
                                runtime.value("version", "?"));
    return versions;
}

std::string benchmark_hashes(const SummaryFile &file)
{
    std::string hashes;
    for (const Benchmark &benchmark : file.benchmarks)
        hashes += fmt::format("{}{} {}", hashes.empty() ? "" : ", ", benchmark.name,
                              benchmark.sha256.substr(0, 12));
    return hashes;
}

// What two sweeps differ in that makes their figures differ besides the
// builds: the warnings name the files and both values.
void warn_about_differences(const std::vector<LabelledSummary> &files, Comparison *comparison)
{
    const SummaryFile &first = files.front().summary;
    struct Fact {
        const char *what;
        std::string (*of)(const SummaryFile &);
    };
    const Fact facts[] = {
        {"run time (seconds)", [](const SummaryFile &f) { return context_text(f.context, "run_seconds"); }},
        {"runs per cell", [](const SummaryFile &f) { return context_text(f.context, "runs"); }},
        {"benchmark hash", [](const SummaryFile &f) { return benchmark_hashes(f); }},
        {"SDL versions", [](const SummaryFile &f) { return runtime_versions(f.context); }},
        {"machine",
         [](const SummaryFile &f) {
             return context_text(f.context, "hostname") + ", " + context_text(f.context, "cpu_model");
         }},
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const Fact &fact : facts) {
            std::string base = fact.of(first);
            std::string other = fact.of(files[f].summary);
            if (base != other)
                comparison->warnings.push_back(fmt::format("{} and {} differ in {}: {} against {}", files[0].label,
                                                           files[f].label, fact.what, base, other));
        }
    }
}

void warn_about_runs(Comparison *comparison)
{
    for (const ComparedCell &cell : comparison->cells)
        if (!cell.left_out.empty())
            comparison->warnings.push_back(
                fmt::format("{}: {}: {}", cell.candidate, cell.configuration, cell.left_out));
    int too_few = 0;
    int few = 0;
    for (const ComparedCell &cell : comparison->cells) {
        if (!cell.has_ratio)
            continue;
        too_few += cell.interval.reaches_confidence ? 0 : 1;
        few += std::min(cell.baseline_runs, cell.candidate_runs) < few_runs ? 1 : 0;
    }
    if (too_few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have too few runs for a 95 % interval ({}); their verdicts are inconclusive",
                        too_few, comparison->paired ? "6 pairs are the fewest" : "4 runs a side are the fewest"));
    if (few > 0)
        comparison->warnings.push_back(
            fmt::format("{} cell(s) have fewer than {} runs on a side, so their intervals are wide", few,
                        few_runs));
}

std::string describe(const LabelledSummary &file)
{
    nlohmann::json context = file.summary.context.is_object() ? file.summary.context : nlohmann::json::object();
    std::string name = file.label == file.summary.path ? file.label : file.label + ": " + file.summary.path;
    return fmt::format("{} ({}, {}; SDL {}; started {})", name, context.value("hostname", "?"),
                       context.value("cpu_model", "?"), runtime_versions(context), context.value("started", "?"));
}

Comparison start_comparison(const CompareOptions &options, bool paired)
{
    Comparison comparison;
    comparison.paired = paired;
    comparison.by = options.by;
    comparison.noise_default = !options.noise_given;
    comparison.noise_percent = options.noise_given
                                   ? options.noise_percent
                                   : (paired ? default_paired_noise_percent : default_separate_noise_percent);
    comparison.drift_percent = paired ? 0.0
                                      : (options.drift_given ? options.drift_percent : default_drift_percent);
    return comparison;
}

/*
 * An output never replaces an input or another output: `--html in1.json`
 * would leave the next comparison nothing to read, and two outputs in one
 * file would leave only the last.
 */
void check_outputs(const CompareOptions &options, const std::vector<LabelledSummary> &files)
{
    std::vector<std::pair<const char *, std::string>> outputs;
    for (auto [name, path] :
         {std::pair{"--json", &options.json_path}, std::pair{"--markdown", &options.markdown_path},
          std::pair{"--html", &options.html_path}})
        if (!path->empty())
            outputs.push_back({name, *path});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto &[name, path] = outputs[i];
        for (const LabelledSummary &file : files)
            if (same_file(path, file.summary.path))
                throw Error(fmt::format("{} {} is the summary {} that compare reads: an output never replaces "
                                        "an input",
                                        name, escape_unprintable(path), escape_unprintable(file.summary.path)));
        for (size_t j = 0; j < i; ++j)
            if (same_file(path, outputs[j].second))
                throw Error(fmt::format("{} and {} name one file, {}: give each output a file of its own",
                                        outputs[j].first, name, escape_unprintable(path)));
    }
}

} // namespace

const char *state_name(CellState state)
{
    switch (state) {
    case CellState::compared:
        return "compared";
    case CellState::failed:
        return "failed";
    case CellState::incomplete:
        return "incomplete";
    case CellState::missing:
        break;
    }
    return "missing";
}

LabelledSummary read_labelled(const std::string &text)
{
    size_t equals = text.find('=');
    bool labelled = equals != std::string::npos && equals > 0 &&
                    text.substr(0, equals).find('/') == std::string::npos;
    LabelledSummary file;
    file.label = labelled ? text.substr(0, equals) : text;
    file.summary = read_summary(labelled ? text.substr(equals + 1) : text);
    return file;
}

Comparison compare_separate(const std::vector<LabelledSummary> &files, const CompareOptions &options)
{
    Comparison comparison = start_comparison(options, false);
    std::vector<std::string> keys;
    std::vector<std::map<std::string, const SummaryCell *>> by_key(files.size());
    std::set<std::string> known;
    for (size_t f = 0; f < files.size(); ++f) {
        comparison.files.push_back({files[f].label, files[f].summary.path});
        comparison.descriptions.push_back(describe(files[f]));
        for (const SummaryCell &cell : files[f].summary.cells) {
            by_key[f].emplace(cell.key, &cell);
            if (known.insert(cell.key).second)
                keys.push_back(cell.key);
        }
    }
    auto find = [&](size_t f, const std::string &key) -> const SummaryCell * {
        auto found = by_key[f].find(key);
        return found == by_key[f].end() ? nullptr : found->second;
    };
    for (size_t f = 1; f < files.size(); ++f) {
        for (const std::string &key : keys) {
            const SummaryCell *baseline = find(0, key);
            const SummaryCell *candidate = find(f, key);
            ComparedCell compared = compare_cells(baseline, candidate, comparison);
            compared.configuration = key;
            compared.baseline = files[0].label;
            compared.candidate = files[f].label;
            comparison.cells.push_back(compared);
        }
    }
    warn_about_differences(files, &comparison);
    warn_about_runs(&comparison);
    return comparison;
}

Comparison compare_within(const LabelledSummary &file, const CompareOptions &options)
{
    const Axis *row = find_axis(options.by);
    if (!row)
        throw Error("--by " + options.by + ": no such axis (the axes are " + axis_names() + ")");
    // The sweep runs the values of a paired axis back to back in each
    // round; the others' values ran at separate moments of one sweep, so
    // they compare unpaired, though without drift between sweeps.
    Comparison comparison = start_comparison(options, row->paired);
    comparison.within_one_sweep = true;
    if (!row->paired && !options.drift_given)
        comparison.drift_percent = 0.0;
    comparison.files.push_back({file.label, file.summary.path});
    comparison.descriptions.push_back(describe(file));
    unsigned axis = axis_bit(row->id);
    auto value_of = [&](const Cell &cell) { return row->text(cell); };

    std::vector<std::string> values;
    std::vector<std::string> configurations;
    std::map<std::pair<std::string, std::string>, const SummaryCell *> cells;
    for (const SummaryCell &cell : file.summary.cells) {
        std::string value = value_of(cell.cell);
        std::string configuration = configuration_key(cell.cell, axis);
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
        if (std::find(configurations.begin(), configurations.end(), configuration) == configurations.end())
            configurations.push_back(configuration);
        cells.emplace(std::pair{value, configuration}, &cell);
    }
    if (values.size() < 2)
        throw Error(fmt::format("{}: the summary holds one {}, so there is nothing to compare by it", file.label,
                                options.by));
    std::string baseline = options.baseline.empty() ? values.front() : options.baseline;
    if (std::find(values.begin(), values.end(), baseline) == values.end())
        throw Error(fmt::format("--baseline {}: the summary has no such {} (it has {})", baseline, options.by,
                                fmt::join(values, ", ")));

    auto find = [&](const std::string &value, const std::string &configuration) -> const SummaryCell * {
        auto found = cells.find({value, configuration});
        return found == cells.end() ? nullptr : found->second;
    };
    for (const std::string &value : values) {
        if (value == baseline)
            continue;
        for (const std::string &configuration : configurations) {
            const SummaryCell *base = find(baseline, configuration);
            const SummaryCell *candidate = find(value, configuration);
            if (!base && !candidate)
                continue;
            ComparedCell compared = compare_cells(base, candidate, comparison);
            compared.configuration = configuration;
            compared.baseline = baseline;
            compared.candidate = value;
            comparison.cells.push_back(compared);
        }
    }
    if (file.summary.context.is_object() && file.summary.context.value("sequential", false))
        comparison.warnings.push_back(file.label + " ran cell after cell (--sequential): its pairs do not share "
                                                   "the machine's moment");
    if (file.summary.version < 2)
        comparison.warnings.push_back(file.label + " records no rounds (schema version 1): runs pair by position");
    warn_about_runs(&comparison);
    return comparison;
}

std::vector<std::string> gate_failures(const Comparison &comparison, double percent)
{
    std::vector<std::string> failures;
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.state != CellState::compared && cell.side == "candidate")
            failures.push_back(fmt::format("{}: {} is {}: {}", cell.candidate, cell.configuration,
                                           state_name(cell.state), cell.reason));
        else if (cell.state == CellState::compared && cell.has_ratio && wholly_slower(cell.interval, percent))
            failures.push_back(fmt::format("{}: {} is slower by more than {}%: ratio {:.3f}, 95 % interval {:.3f} "
                                           "to {:.3f}",
                                           cell.candidate, cell.configuration, percent, cell.ratio,
                                           cell.interval.low, cell.interval.high));
    }
    return failures;
}

bool anything_compared(const Comparison &comparison)
{
    for (const ComparedCell &cell : comparison.cells) {
        if (cell.has_ratio && cell.state != CellState::failed)
            return true;
    }
    return false;
}

int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err)
{
    std::vector<LabelledSummary> files;
    for (const std::string &text : options.files)
        files.push_back(read_labelled(text));
    check_outputs(options, files);
    Comparison comparison = options.by.empty() ? compare_separate(files, options)
                                               : compare_within(files[0], options);

    out << comparison_table(comparison);
    for (const std::string &warning : comparison.warnings)
        err << "spritebench-sweep: warning: " << warning << "\n";
    if (!options.json_path.empty())
        write_file_atomically(options.json_path, json_text(comparison_json(comparison)));
    if (!options.markdown_path.empty())
        write_file_atomically(options.markdown_path, comparison_markdown(comparison));
    if (!options.html_path.empty())
        write_file_atomically(options.html_path, comparison_page(comparison_json(comparison)));

    // A candidate that broke fails the gate even when its breakage leaves
    // nothing to compare: only what no candidate caused is status 2.
    std::vector<std::string> failures;
    if (options.gate)
        failures = gate_failures(comparison, options.fail_if_slower_percent);
    for (const std::string &failure : failures)
        err << "spritebench-sweep: " << failure << "\n";
    if (!anything_compared(comparison)) {
        err << "spritebench-sweep: nothing could be compared: no cell has runs on both sides\n";
        return failures.empty() ? 2 : 1;
    }
    return failures.empty() ? 0 : 1;
}

} // namespace sweep
