// The comparison page: files, warnings, forest plot and table of cells.
#include "sweep/compare/html_compare.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "sweep/outputs/html_page.h"
#include "sweep/outputs/html_text.h"
#include "sweep/outputs/plot_layout.h"
#include "sweep/outputs/svg_plot.h"

namespace sweep {

namespace {

// A configuration as the comparison names it: its own text, or its fields
// joined when it is an object.
std::string configuration_text(const nlohmann::json &configuration)
{
    if (!configuration.is_object())
        return value_text(configuration);
    std::string out;
    for (const auto &field : configuration.items())
        out += (out.empty() ? "" : ", ") + field.key() + " " + value_text(field.value());
    return out;
}

const char *verdict_colour(const std::string &verdict)
{
    if (verdict == "faster")
        return "#1B7F3B";
    if (verdict == "slower")
        return "#B00020";
    if (verdict == "inconclusive")
        return "#9A5B00";
    return "#555555";
}

// "+12.3%" for a ratio of 1.123.
std::string change_text(double ratio)
{
    if (!std::isfinite(ratio))
        return "–";
    double percent = (ratio - 1.0) * 100.0;
    std::string text = format_fixed(percent, 1);
    return (text[0] != '-' && text != "0.0" ? "+" : "") + text + "%";
}

std::string verdict_word(const nlohmann::json &cell)
{
    std::string state = field_text(cell, "state");
    std::string verdict = field_text(cell, "verdict");
    return state.empty() || state == "compared" ? verdict : state;
}

bool plotted(const nlohmann::json &cell)
{
    std::string state = field_text(cell, "state");
    return (state.empty() || state == "compared") && std::isfinite(field_number(cell, "ratio"));
}

std::string lede(const nlohmann::json &cells, double noise_pct)
{
    std::map<std::string, int> counts;
    for (const nlohmann::json &cell : cells)
        ++counts[verdict_word(cell)];
    std::string text;
    for (const char *word : {"faster", "slower", "same", "inconclusive", "failed", "incomplete", "missing"}) {
        if (counts[word])
            text += (text.empty() ? "" : ", ") + fmt::format("{} {}", counts[word], word);
    }
    if (text.empty())
        text = "no cells";
    if (std::isfinite(noise_pct))
        text += "; differences within ±" + format_fixed(noise_pct, 1) + "% count as the same";
    return "<p class=\"lede\">" + html_escape(text) + "</p>\n";
}

// Within one summary (by an axis) the one file is just the summary; between
// summaries the first is the baseline. Drift only applies between sweeps.
std::string files_section(const nlohmann::json &comparison)
{
    std::string out = "<section id=\"files\">\n<h2>What was compared</h2>\n";
    std::string by = field_text(comparison, "by");
    const nlohmann::json &files = field(comparison, "files");
    if (files.is_array() && !files.empty()) {
        HtmlTable table{"files", {"Role", "Label", "Summary"}, {}, {}};
        for (size_t i = 0; i < files.size(); ++i) {
            std::string role = !by.empty() ? "summary" : i == 0 ? "baseline" : "candidate";
            table.rows.push_back("<tr>" + td(role) + td(field_text(files[i], "label")) +
                                 td(field_text(files[i], "path")) + "</tr>");
        }
        out += table_html(table);
    }
    std::string mode = field_text(comparison, "mode");
    double noise = field_number(comparison, "noise_pct");
    double drift = field_number(comparison, "drift_pct");
    out += facts_list({
        {"Runs", mode == "paired"     ? "paired by round within one sweep"
                 : mode == "unpaired" ? "unpaired within one sweep (its values did not run back to back)"
                 : mode == "separate" ? "separate sweeps"
                                      : mode},
        {"Compared along", by},
        {"Noise threshold", std::isfinite(noise) ? "±" + format_fixed(noise, 1) + "%" : ""},
        {"Drift between sweeps", mode == "separate" && std::isfinite(drift)
                                     ? "±" + format_fixed(drift, 1) + "%, added to each interval"
                                     : ""},
    });
    return out + "</section>\n";
}

std::string warnings_section(const nlohmann::json &comparison)
{
    const nlohmann::json &warnings = field(comparison, "warnings");
    if (!warnings.is_array() || warnings.empty())
        return "";
    std::string out = "<section id=\"warnings\">\n<h2>Warnings</h2>\n<ul class=\"warnings\">";
    for (const nlohmann::json &warning : warnings)
        out += "<li>" + html_escape(value_text(warning)) + "</li>";
    return out + "</ul>\n</section>\n";
}

std::string forest_section(const nlohmann::json &cells, double noise_pct)
{
    std::vector<ForestRow> rows;
    bool intervals = false;
    for (const nlohmann::json &cell : cells) {
        if (!plotted(cell))
            continue;
        std::string verdict = field_text(cell, "verdict");
        double ratio = field_number(cell, "ratio");
        double low = field_number(cell, "ci_low"), high = field_number(cell, "ci_high");
        bool interval = std::isfinite(low) && std::isfinite(high);
        intervals = intervals || interval;
        rows.push_back({configuration_text(field(cell, "configuration")), ratio, interval ? low : ratio,
                        interval ? high : ratio, verdict_colour(verdict), verdict + " " + change_text(ratio)});
    }
    std::string out = "<section id=\"ratios\">\n<h2>Ratios</h2>\n";
    if (rows.empty())
        return out + "<p>No cell could be compared.</p>\n</section>\n";
    bool band = std::isfinite(noise_pct) && noise_pct > 0.0;
    std::string caption = std::string("Each row is a cell: the diamond is the candidate's frame rate over the "
                                      "baseline's") +
                          (intervals ? ", the bar its confidence interval"
                                     : " (the comparison gives no intervals)") +
                          (band ? ", the shaded band the noise within which a difference counts as none" : "") +
                          ", and the dashed line no change. Below 1 the candidate is slower.";
    std::string title = intervals ? "Candidate / baseline frame rate, with confidence intervals"
                                  : "Candidate / baseline frame rate";
    return out + plot_figure(forest_svg(rows, band ? noise_pct : 0.0, title), html_escape(caption)) +
           "</section>\n";
}

// The verdict comes first after the configuration, then the figures it
// rests on; the interval and reason columns only when some cell has one.
std::string cells_section(const nlohmann::json &cells)
{
    bool intervals = false, reasons = false;
    for (const nlohmann::json &cell : cells) {
        intervals = intervals || std::isfinite(field_number(cell, "ci_low"));
        reasons = reasons || !field_text(cell, "reason").empty();
    }
    HtmlTable table{"comparison-table",
                    {"Configuration", "Verdict", "Ratio", "Change"},
                    {false, false, true, true},
                    {}};
    if (intervals) {
        table.header.push_back("Interval");
        table.numeric.push_back(true);
    }
    for (const char *name : {"p", "Baseline fps", "Candidate fps", "Runs"}) {
        table.header.push_back(name);
        table.numeric.push_back(true);
    }
    for (const char *name : {"Baseline", "Candidate", "Reason"}) {
        if (std::string(name) == "Reason" && !reasons)
            continue;
        table.header.push_back(name);
        table.numeric.push_back(false);
    }
    for (const nlohmann::json &cell : cells) {
        const nlohmann::json &runs = field(cell, "runs");
        std::string run_text = runs.is_array() && runs.size() == 2
                                   ? value_text(runs[0]) + " / " + value_text(runs[1])
                                   : value_text(runs);
        auto figure = [&](const char *key, int decimals) {
            double value = field_number(cell, key);
            return std::isfinite(value) ? format_fixed(value, decimals) : "–";
        };
        std::string word = verdict_word(cell);
        std::string row = "<tr data-state=\"" + html_escape(field_text(cell, "state")) + "\">" +
                          td(configuration_text(field(cell, "configuration"))) + "<td class=\"verdict-" +
                          html_escape(word) + "\">" + html_escape(word) + "</td>" + td(figure("ratio", 3), true) +
                          td(change_text(field_number(cell, "ratio")), true);
        if (intervals) {
            bool known = std::isfinite(field_number(cell, "ci_low")) &&
                         std::isfinite(field_number(cell, "ci_high"));
            row += td(known ? figure("ci_low", 3) + " – " + figure("ci_high", 3) : "–", true);
        }
        row += td(figure("p", 4), true) + td(figure("baseline_median", 1), true) +
               td(figure("candidate_median", 1), true) + td(run_text, true) + td(field_text(cell, "baseline")) +
               td(field_text(cell, "candidate"));
        if (reasons)
            row += "<td class=\"wrap\">" + html_escape(field_text(cell, "reason")) + "</td>";
        table.rows.push_back(row + "</tr>");
    }
    return "<section id=\"cells\">\n<h2>Cells</h2>\n" + table_html(table) + "</section>\n";
}

} // namespace

std::string comparison_page(const nlohmann::json &comparison)
{
    static const nlohmann::json no_cells = nlohmann::json::array();
    const nlohmann::json &given = field(comparison, "cells");
    const nlohmann::json &cells = given.is_array() ? given : no_cells;
    double noise_pct = field_number(comparison, "noise_pct");
    std::string body = "<header><h1>spritebench comparison</h1>\n" + lede(cells, noise_pct) + "</header>\n";
    body += warnings_section(comparison);
    body += forest_section(cells, noise_pct);
    body += cells_section(cells);
    body += files_section(comparison);
    body += "<footer>Written by spritebench-sweep compare.</footer>";
    return html_document("spritebench comparison", body);
}

} // namespace sweep
