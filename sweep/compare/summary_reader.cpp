// Reading a sweep's summary.json back, strictly, for compare.
#include "sweep/compare/summary_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>

#include "sweep/cli/axes.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/outputs/json_summary.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// A summary nests five levels deep; the parser recurses once per level, so
// a hostile file must be stopped before it is parsed.
const int deepest_nesting = 64;

// Scans the raw text without building anything. Depth 64 passes and the 65th open bracket throws.
// Brackets are counted but not matched by kind, since the parser rejects mismatched ones later.
void check_nesting(const std::string &path, const std::string &text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are still taken as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest_nesting)
                throw Error(path + ": not a spritebench-sweep summary (nested more than " +
                            std::to_string(deepest_nesting) + " levels deep)");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

/*
 * Strict reading: every key read must be there with its type, whole numbers
 * in range, words among the known ones. A fault throws Malformed with the
 * key's path ("cells[3].width"); read_summary adds the file's name.
 */
struct Malformed {
    std::string text;
};

// Renders an offending value for a message, shortened so that a huge one cannot flood it: 60
// digits become the first 40 and three dots.
std::string number_text(const nlohmann::json &value)
{
    std::string text = value.dump();
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// The reference points into the parsed document and is valid only as long as that lives. On a
// value that is not an object, find returns end(), so the key is reported as missing.
const nlohmann::json &member(const nlohmann::json &object, const std::string &where, const char *key)
{
    auto found = object.find(key);
    if (found == object.end())
        throw Malformed{where + (where.empty() ? "" : ".") + key + " is missing"};
    return *found;
}

// Builds the path shown in messages: "cells[3]" and "width" give "cells[3].width", while an empty
// where, the top level, gives the key alone.
std::string at(const std::string &where, const char *key)
{
    return where + (where.empty() ? "" : ".") + key;
}

// Accepts numbers written as integers only, so 3.0 is refused. Both bounds are inclusive, and high
// must not be negative because it is compared as unsigned.
long long whole_in(const nlohmann::json &value, const std::string &where, long long low, long long high)
{
    bool whole = value.is_number_integer() || value.is_number_unsigned();
    // The unsigned comparison has to come before the signed ones: 18446744073709551615 read as
    // long long would turn into -1 and pass wherever low is negative. The type test comes first so
    // that get is not called on a string or an object, which would throw the library's own
    // exception.
    if (!whole ||
        (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(high)) ||
        value.get<long long>() < low || value.get<long long>() > high)
        throw Malformed{
            fmt::format("{}: {} is not a whole number from {} to {}", where, number_text(value), low, high)};
    return value.get<long long>();
}

long long whole_member(const nlohmann::json &object, const std::string &where, const char *key, long long low,
                       long long high)
{
    return whole_in(member(object, where, key), at(where, key), low, high);
}

// A null counts as a wrong type here, not as an absent key.
std::string text_member(const nlohmann::json &object, const std::string &where, const char *key)
{
    const nlohmann::json &value = member(object, where, key);
    if (!value.is_string())
        throw Malformed{fmt::format("{}: {} is not a string", at(where, key), number_text(value))};
    return value.get<std::string>();
}

const nlohmann::json &array_member(const nlohmann::json &object, const std::string &where, const char *key)
{
    const nlohmann::json &value = member(object, where, key);
    if (!value.is_array())
        throw Malformed{at(where, key) + " is not an array"};
    return value;
}

// The summary's statuses of a cell.
const char *const cell_statuses[] = {"ok", "failed", "incomplete"};

// The cell's axes through the table: each read by its type and checked by
// the axis's own parser, as its option would be.
Cell read_axes(const nlohmann::json &entry, const std::string &where, int version)
{
    // Value-initialised, so an axis skipped below keeps a defined, empty state instead of leftover
    // memory.
    Cell cell{};
    for (const Axis &row : axes()) {
        // Before version 3 a summary has no image, and need not name the
        // benchmark (version 1 did not): one of each.
        bool absent_before = row.named_when_several && version < 3;
        if (absent_before && !entry.contains(row.fields.front().key))
            continue;
        // An axis may be spread over several keys. Their texts are collected in the order of the
        // table and joined into the single form the axis's parser takes.
        std::vector<std::string> parts;
        // The range here is merely that of int; tighter limits are left to row.set.
        for (const SummaryField &field : row.fields)
            parts.push_back(field.whole_number
                                ? std::to_string(whole_member(entry, where, field.key, INT_MIN, INT_MAX))
                                : text_member(entry, where, field.key));
        // The parser's message knows nothing of the file, so it is rethrown with the path of the
        // axis's first key.
        try {
            row.set(&cell, joined_fields(row, parts));
        } catch (const Error &error) {
            throw Malformed{at(where, row.fields.front().key) + ": " + error.what()};
        }
        // An axis named only when several were swept may be empty; for the others an empty value
        // would leave the configuration incomplete.
        if (row.text(cell).empty() && !row.named_when_several)
            throw Malformed{at(where, row.fields.front().key) + " is empty"};
    }
    return cell;
}

// Reads one entry of cells, where being its path for messages. The key is not set here:
// summary_from adds it once it is known which named axes count.
SummaryCell read_cell(const nlohmann::json &entry, const std::string &where, int version)
{
    if (!entry.is_object())
        throw Malformed{where + " is not an object"};
    SummaryCell read;
    read.cell = read_axes(entry, where, version);
    read.status = text_member(entry, where, "status");
    if (std::find(std::begin(cell_statuses), std::end(cell_statuses), read.status) == std::end(cell_statuses))
        throw Malformed{fmt::format("{}: \"{}\" is not ok, failed or incomplete", at(where, "status"),
                                    escape_unprintable(read.status))};
    const nlohmann::json &runs = array_member(entry, where, "runs");
    // A run at 0 is valid and kept; negative and non-finite values are refused. The type is tested
    // first, as get<double> throws on text.
    for (size_t i = 0; i < runs.size(); ++i) {
        std::string run_at = fmt::format("{}[{}]", at(where, "runs"), i);
        if (!runs[i].is_number() || !std::isfinite(runs[i].get<double>()) || runs[i].get<double>() < 0.0)
            throw Malformed{run_at + ": " + number_text(runs[i]) + " is not a frame rate of 0 or more"};
        read.runs.push_back(runs[i].get<double>());
    }
    // From version 3 the rounds are required; an earlier summary may carry them, and then they are
    // checked just as strictly. Without them read.rounds stays empty.
    if (version >= 3 || entry.contains("rounds")) {
        const nlohmann::json &rounds = array_member(entry, where, "rounds");
        // rounds[i] is the round of runs[i], so the lengths must agree: 3 rounds for 4 runs would
        // leave one run without a round.
        if (rounds.size() != read.runs.size())
            throw Malformed{at(where, "rounds") + " has " + std::to_string(rounds.size()) + " rounds for " +
                            std::to_string(read.runs.size()) + " runs"};
        std::set<long long> seen;
        for (size_t i = 0; i < rounds.size(); ++i) {
            std::string round_at = fmt::format("{}[{}]", at(where, "rounds"), i);
            long long round = whole_in(rounds[i], round_at, 0, INT_MAX);
            // A round identifies one run of the cell, so a repeated number would make it ambiguous
            // which run belongs to it. The numbers need be neither ascending nor consecutive.
            if (!seen.insert(round).second)
                throw Malformed{round_at + ": round " + std::to_string(round) + " appears twice"};
            read.rounds.push_back(static_cast<int>(round));
        }
    }
    auto failure = entry.find("failure");
    // A null failure means the same as none; any other value must be an object with a textual
    // reason.
    if (failure != entry.end() && !failure->is_null()) {
        if (!failure->is_object())
            throw Malformed{at(where, "failure") + " is not an object"};
        read.failure = text_member(*failure, at(where, "failure"), "reason");
    }
    return read;
}

// The list is optional and comes back empty when absent. Within an entry the name is required,
// while path and sha256 default to empty text but must be strings when present.
std::vector<Benchmark> read_files(const nlohmann::json &document, const char *key)
{
    std::vector<Benchmark> files;
    if (!document.contains(key))
        return files;
    const nlohmann::json &list = array_member(document, "", key);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string where = fmt::format("{}[{}]", key, i);
        if (!list[i].is_object())
            throw Malformed{where + " is not an object"};
        Benchmark file;
        file.name = text_member(list[i], where, "name");
        file.path = list[i].contains("path") ? text_member(list[i], where, "path") : "";
        file.sha256 = list[i].contains("sha256") ? text_member(list[i], where, "sha256") : "";
        files.push_back(file);
    }
    return files;
}

/*
 * A file-given axis (benchmark, image) whose cells share one value was a
 * sweep of one: its cells leave it out of their keys. Where the cells name
 * several, each must be one the summary lists.
 */
void settle_named_axis(SummaryFile *summary, AxisId id, const std::vector<Benchmark> &listed, const char *list)
{
    const Axis &row = axis(id);
    std::set<std::string> values;
    // An empty value counts too, so cells that name a benchmark mixed with cells that name none
    // make two values and go on to the check against the list.
    for (const SummaryCell &cell : summary->cells)
        values.insert(row.text(cell.cell));
    // Clearing the value lets two sweeps of one benchmark each match cell by cell even if the
    // names differ. A summary without cells also ends here.
    if (values.size() < 2) {
        for (SummaryCell &cell : summary->cells)
            row.set(&cell.cell, "");
        return;
    }
    for (size_t i = 0; i < summary->cells.size(); ++i) {
        std::string value = row.text(summary->cells[i].cell);
        bool known = std::any_of(listed.begin(), listed.end(),
                                 [&](const Benchmark &file) { return file.name == value; });
        if (!known)
            throw Malformed{fmt::format("cells[{}].{}: \"{}\" is not among the {} the summary lists", i,
                                        row.fields.front().key, escape_unprintable(value), list)};
    }
}

// Builds the whole summary or throws Malformed. The version is checked first because it decides
// which keys read_axes and read_cell require.
SummaryFile summary_from(const std::string &path, const nlohmann::json &document)
{
    SummaryFile summary;
    int version = static_cast<int>(whole_member(document, "", "schema_version", INT_MIN, INT_MAX));
    if (version < 1 || version > summary_schema_version)
        throw Malformed{"schema version " + std::to_string(version) + " is not one read here (1 to " +
                        std::to_string(summary_schema_version) + ")"};
    summary.path = path;
    summary.version = version;
    auto context = document.find("context");
    // A missing context becomes an empty object, so later lookups find an object either way; a
    // context present as null or a list is refused.
    summary.context = context == document.end() ? nlohmann::json::object() : *context;
    if (!summary.context.is_object())
        throw Malformed{"context is not an object"};
    summary.benchmarks = read_files(document, "benchmarks");
    // Unlike the benchmarks, the images are not stored in the summary; they serve only to check
    // the names in its cells.
    std::vector<Benchmark> images = read_files(document, "images");
    const nlohmann::json &cells = array_member(document, "", "cells");
    for (size_t i = 0; i < cells.size(); ++i)
        summary.cells.push_back(read_cell(cells[i], fmt::format("cells[{}]", i), version));
    // Both calls must come after all cells are read, as they look at the values across them, and
    // before the keys are made, as they may clear an axis the key is built from.
    settle_named_axis(&summary, AxisId::benchmark, summary.benchmarks, "benchmarks");
    settle_named_axis(&summary, AxisId::image, images, "images");
    std::map<std::string, size_t> first_of;
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        SummaryCell &cell = summary.cells[i];
        cell.key = cell_key(cell.cell);
        // emplace leaves an existing entry alone, so on a repeat the message can name the earlier
        // cell. Unique keys are what lets a comparison find one cell per configuration.
        auto found = first_of.emplace(cell.key, i);
        if (!found.second)
            throw Malformed{fmt::format("cells[{}] has the configuration of cells[{}] ({})", i,
                                        found.first->second, escape_unprintable(cell.key))};
    }
    return summary;
}

} // namespace

// Each stage guards the next: the size is bounded on reading, the nesting before parsing, and the
// schema name before any key is read. The caller sees a fault in the content as an Error that
// begins with the path.
SummaryFile read_summary(const std::string &path)
{
    std::string text = read_file(path, largest_summary_bytes);
    check_nesting(path, text);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &failure) {
        // Only the byte position is taken from the parser's exception, not its message, which may
        // quote the file's content.
        throw Error(path + ": not JSON (error at byte " + std::to_string(failure.byte) + ")");
    }
    // The order of the tests matters: schema is dereferenced only once the document is known to be
    // an object that has the key.
    auto schema = document.is_object() ? document.find("schema") : document.end();
    if (!document.is_object() || schema == document.end() || *schema != summary_schema)
        throw Error(path + ": not a spritebench-sweep summary");
    try {
        return summary_from(path, document);
    } catch (const Malformed &failure) {
        throw Error(path + ": malformed summary: " + failure.text);
    } catch (const nlohmann::json::exception &) {
        // Not reached when the checks above hold; never the library's text.
        throw Error(path + ": malformed summary");
    }
}

} // namespace sweep
