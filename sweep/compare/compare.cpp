// Matching cells across summaries, ratios, U tests and the printed table.
#include "sweep/compare/compare.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>

#include <fmt/format.h>

#include "sweep/files.h"
#include "sweep/outputs/html_compare.h"
#include "sweep/results/statistics.h"

namespace sweep {

const int few_runs = 9;

namespace {

CompareEntry entry_for(const SummaryCell *cell)
{
    CompareEntry entry;
    if (!cell)
        return entry;
    if (cell->runs.empty()) {
        entry.state = EntryState::failed;
        return entry;
    }
    entry.state = EntryState::value;
    entry.runs = static_cast<int>(cell->runs.size());
    entry.median = summarize_runs(cell->runs).median;
    return entry;
}

std::string entry_text(const CompareEntry &entry)
{
    switch (entry.state) {
    case EntryState::missing:
        return "missing";
    case EntryState::failed:
        return "failed";
    case EntryState::value:
        break;
    }
    return fmt::format("{:.2f}", entry.median);
}

std::string file_description(const SummaryFile &file)
{
    const nlohmann::json &context = file.context;
    std::string runtimes;
    for (const nlohmann::json &runtime : context.value("runtimes", nlohmann::json::array()))
        runtimes += fmt::format("{}{} {}", runtimes.empty() ? "" : ", ", runtime.value("name", "?"),
                                runtime.value("version", "?"));
    return fmt::format("{} ({}, {}; SDL {}; started {})", file.path, context.value("hostname", "?"),
                       context.value("cpu_model", "?"), runtimes, context.value("started", "?"));
}

// A summary's name on the page: its directory's, which names the sweep.
std::string file_label(const SummaryFile &file)
{
    std::string directory = std::filesystem::path(file.path).parent_path().filename().string();
    return directory.empty() ? file.path : directory;
}

nlohmann::json number_or_null(bool known, double value)
{
    return known ? nlohmann::json(value) : nlohmann::json();
}

// One later file's entry against the baseline's, in the shared form.
nlohmann::json comparison_cell(const std::string &key, const CompareEntry &baseline, const CompareEntry &candidate,
                               const std::string &baseline_label, const std::string &candidate_label,
                               double significance)
{
    std::string state = "compared";
    std::string reason;
    if (baseline.state == EntryState::missing || candidate.state == EntryState::missing) {
        state = "missing";
        reason = baseline.state == EntryState::missing ? "not in the baseline" : "not in the candidate";
    } else if (baseline.state == EntryState::failed || candidate.state == EntryState::failed) {
        state = "failed";
        reason = baseline.state == EntryState::failed ? "the baseline's runs failed" : "the candidate's runs failed";
    } else if (!candidate.has_ratio) {
        state = "failed";
        reason = "the baseline's median is 0";
    }
    std::string verdict = "inconclusive";
    if (state == "compared" && candidate.p_value < significance)
        verdict = candidate.ratio > 1.0 ? "faster" : candidate.ratio < 1.0 ? "slower" : "same";
    bool compared = state == "compared";
    return {
        {"configuration", key},
        {"baseline", baseline_label},
        {"candidate", candidate_label},
        {"ratio", number_or_null(compared, candidate.ratio)},
        {"ci_low", nullptr},
        {"ci_high", nullptr},
        {"p", number_or_null(candidate.tested, candidate.p_value)},
        {"verdict", compared ? nlohmann::json(verdict) : nlohmann::json()},
        {"state", state},
        {"reason", reason},
        {"baseline_median", number_or_null(baseline.state == EntryState::value, baseline.median)},
        {"candidate_median", number_or_null(candidate.state == EntryState::value, candidate.median)},
        {"runs", {baseline.runs, candidate.runs}},
    };
}

} // namespace

nlohmann::json comparison_json(const std::vector<SummaryFile> &files, const CompareTable &table,
                               double significance, const std::vector<std::string> &warnings)
{
    nlohmann::json listed = nlohmann::json::array();
    for (const SummaryFile &file : files)
        listed.push_back({{"label", file_label(file)}, {"path", file.path}});
    nlohmann::json cells = nlohmann::json::array();
    for (size_t f = 1; f < files.size(); ++f) {
        for (const CompareRow &row : table.rows)
            cells.push_back(comparison_cell(row.key, row.entries[0], row.entries[f], file_label(files[0]),
                                            file_label(files[f]), significance));
    }
    return {{"noise_pct", nullptr}, {"mode", "separate"}, {"by", nullptr},
            {"files", listed},      {"warnings", warnings}, {"cells", cells}};
}

std::string significance_mark(double p_value)
{
    if (p_value < 0.001)
        return "***";
    if (p_value < 0.01)
        return "**";
    if (p_value < 0.05)
        return "*";
    return "";
}

CompareTable compare_summaries(const std::vector<SummaryFile> &files)
{
    std::vector<std::string> keys;
    std::vector<std::map<std::string, const SummaryCell *>> by_key(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        for (const SummaryCell &cell : files[f].cells) {
            if (by_key[f].emplace(cell.key, &cell).second) {
                bool known = false;
                for (size_t earlier = 0; earlier < f && !known; ++earlier)
                    known = by_key[earlier].count(cell.key) > 0;
                if (!known)
                    keys.push_back(cell.key);
            }
        }
    }

    CompareTable table;
    std::vector<double> log_sums(files.size(), 0.0);
    std::vector<int> log_counts(files.size(), 0);
    for (const std::string &key : keys) {
        CompareRow row;
        row.key = key;
        for (size_t f = 0; f < files.size(); ++f) {
            auto found = by_key[f].find(key);
            const SummaryCell *cell = found == by_key[f].end() ? nullptr : found->second;
            CompareEntry entry = entry_for(cell);
            const CompareEntry &baseline = f == 0 ? entry : row.entries[0];
            if (f > 0 && entry.state == EntryState::value && baseline.state == EntryState::value) {
                const SummaryCell *baseline_cell = by_key[0].at(key);
                UTestResult test = mann_whitney_u(baseline_cell->runs, cell->runs);
                entry.tested = true;
                entry.p_value = test.p_value;
                if (baseline.median > 0.0) {
                    entry.has_ratio = true;
                    entry.ratio = entry.median / baseline.median;
                    if (entry.ratio > 0.0) {
                        log_sums[f] += std::log(entry.ratio);
                        ++log_counts[f];
                    }
                }
            }
            row.entries.push_back(entry);
        }
        table.rows.push_back(row);
    }

    for (size_t f = 0; f < files.size(); ++f) {
        table.has_geometric_mean.push_back(f > 0 && log_counts[f] > 0);
        table.geometric_means.push_back(log_counts[f] > 0 ? std::exp(log_sums[f] / log_counts[f]) : 0.0);
    }
    return table;
}

int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err)
{
    std::vector<SummaryFile> files;
    for (const std::string &path : options.files)
        files.push_back(read_summary(path));
    CompareTable table = compare_summaries(files);

    out << "Median frames per second; after each later file's value its ratio to the baseline and the\n"
           "significance of the difference (two-sided Mann-Whitney U test of the runs).\n";
    for (size_t f = 0; f < files.size(); ++f)
        out << fmt::format("{:>4}: {}{}\n", f + 1, file_description(files[f]), f == 0 ? " [baseline]" : "");
    out << "\n";

    std::string header = fmt::format("{:>10}", "1");
    for (size_t f = 1; f < files.size(); ++f)
        header += fmt::format("  {:>10} {:>5} {:<4}", f + 1, "ratio", "");
    out << header << "  configuration\n";

    int weak_cells = 0;
    std::vector<std::string> slowdowns;
    for (const CompareRow &row : table.rows) {
        std::string line = fmt::format("{:>10}", entry_text(row.entries[0]));
        bool weak = false;
        for (size_t f = 1; f < row.entries.size(); ++f) {
            const CompareEntry &entry = row.entries[f];
            std::string ratio = entry.has_ratio ? fmt::format("{:.2f}", entry.ratio) : "-";
            std::string mark = entry.tested ? significance_mark(entry.p_value) : "";
            if (entry.tested && (entry.runs < few_runs || row.entries[0].runs < few_runs)) {
                mark += "!";
                weak = true;
            }
            line += fmt::format("  {:>10} {:>5} {:<4}", entry_text(entry), ratio, mark);
            if (options.gate && entry.has_ratio && entry.p_value < options.significance &&
                entry.ratio < 1.0 - options.fail_if_slower_percent / 100.0)
                slowdowns.push_back(fmt::format("{}: {} is {:.1f}% slower than the baseline (p = {:.4f})",
                                                files[f].path, row.key, 100.0 * (1.0 - entry.ratio),
                                                entry.p_value));
        }
        weak_cells += weak ? 1 : 0;
        out << line << "  " << row.key << "\n";
    }

    std::string mean_line = fmt::format("{:>10}", "");
    for (size_t f = 1; f < files.size(); ++f) {
        std::string mean = table.has_geometric_mean[f] ? fmt::format("{:.2f}", table.geometric_means[f]) : "-";
        mean_line += fmt::format("  {:>10} {:>5} {:<4}", "", mean, "");
    }
    out << mean_line << "  geometric mean of the ratios\n\n"
        << "Marks: * p < 0.05, ** p < 0.01, *** p < 0.001; ! fewer than " << few_runs
        << " runs on a side, where the test can hardly find a difference.\n";

    std::vector<std::string> warnings;
    if (weak_cells > 0)
        warnings.push_back(fmt::format("{} cell(s) have fewer than {} runs in a file, so their significance marks "
                                       "are weak",
                                       weak_cells, few_runs));
    for (const std::string &warning : warnings)
        err << "spritebench-sweep: warning: " << warning << "\n";
    for (const std::string &slowdown : slowdowns)
        err << "spritebench-sweep: " << slowdown << "\n";
    if (!options.html_path.empty()) {
        warnings.insert(warnings.end(), slowdowns.begin(), slowdowns.end());
        write_file_atomically(options.html_path,
                              comparison_page(comparison_json(files, table, options.significance, warnings)));
    }
    return slowdowns.empty() ? 0 : 1;
}

} // namespace sweep
