// The side-by-side rows of a cell's two profiles, and their Markdown.
#include "sweep/outputs/native_profile_text.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "sweep/model/axes.h"
#include "sweep/render/markdown_text.h"

namespace sweep {

namespace {

using Key = std::pair<std::string, std::string>; // name, library

/*
 * Callgrind names a C++ function with its parameters, perf without them:
 * "advance_frame(SDL_Surface*, unsigned int)" and "advance_frame" are one
 * function, matched without the list that the last ')' closes.
 */
Key match_key(const Key &key)
{
    const std::string &name = key.first;
    // Only a name that ends in ')' can carry a list to remove; others, such as perf's, are matched
    // as they are.
    if (name.empty() || name.back() != ')')
        return key;
    int depth = 0;
    // Scanning backwards and counting depth finds the parenthesis that opens the last list, even
    // with nested ones: "f(void (*)(int))" goes 1, 2, 1, 2, 1, 0 and is cut to "f". The i-- > 0
    // form ends the loop at index 0 without wrapping the unsigned i.
    for (size_t i = name.size(); i-- > 0;) {
        depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
        // When the opening parenthesis is the first character, cutting would leave an empty name,
        // so the key is kept whole.
        if (depth == 0)
            return i == 0 ? key : Key{name.substr(0, i), key.second};
    }
    return key;
}

// Rows of the native entries in their order, then those only counted.
std::vector<SideBySideRow> joined(const std::vector<std::pair<Key, double>> &native,
                                  const std::vector<std::pair<Key, double>> &counted)
{
    std::vector<SideBySideRow> rows;
    std::map<Key, size_t> index;
    for (const auto &[key, share] : native) {
        // The size is read before the push, so it is the position of the new row. Each native
        // entry adds exactly one row, which side_by_side_functions relies on to tell where the
        // counted-only rows begin.
        index[match_key(key)] = rows.size();
        rows.push_back({key.first, key.second, std::nullopt, share});
    }
    for (const auto &[key, share] : counted) {
        auto found = index.find(match_key(key));
        if (found != index.end()) {
            // The row keeps the native spelling of the name and gains the counted share in place.
            rows[found->second].counted = share;
            continue;
        }
        index[match_key(key)] = rows.size();
        rows.push_back({key.first, key.second, share, std::nullopt});
    }
    return rows;
}

// The counted shares are of the frame's median estimated cycles.
double counted_frame(const CellOutcome &cell)
{
    // Zero stands for a cell without counted figures. Callers test for > 0.0, which guards their
    // division and also decides whether the counted column is shown.
    return cell.has_counted ? cell.counted.median.estimated_cycles : 0.0;
}

std::string table(const std::vector<SideBySideRow> &rows, const char *first, bool libraries, bool counted)
{
    // When the rows are libraries themselves, the name column already holds the library and the
    // second column is dropped. Header, rule and rows test the same two flags and must stay in
    // step.
    std::string text = std::string("| ") + first + (libraries ? "" : " | Library") +
                       (counted ? " | Counted % | Native % |\n" : " | Native % |\n") + "| ---" +
                       (libraries ? "" : " | ---") + (counted ? " | ---: | ---: |\n" : " | ---: |\n");
    for (const SideBySideRow &row : rows)
        text += "| " + markdown_escaped(row.name) + (libraries ? "" : " | " + markdown_escaped(row.library)) +
                (counted ? " | " + share_text(row.counted) : std::string()) + " | " + share_text(row.native) +
                " |\n";
    return text;
}

} // namespace

std::string short_chains_text(const NativeProfile &profile)
{
    std::string places;
    // Places below 1 % are left out, so those listed can add up to less than the total named in
    // the sentence.
    for (const NativeFunctionShare &leaf : profile.short_chains)
        if (leaf.self >= 0.01)
            places += fmt::format("{}{} ({}) {:.1f} %", places.empty() ? "" : ", ", leaf.function, leaf.library,
                                  100.0 * leaf.self);
    if (places.empty())
        return "";
    // whole_chains is a fraction: 0.93 gives 7.0 % not unwound.
    return fmt::format("perf could not unwind {:.1f} % of the samples back to main, stopping in {}; the SDL "
                       "calls' shares are at least those shown",
                       100.0 * (1.0 - profile.whole_chains), places);
}

std::string share_text(const std::optional<double> &share)
{
    return share ? fmt::format("{:.1f}", 100.0 * *share) : std::string("–");
}

std::vector<SideBySideRow> side_by_side_calls(const CellOutcome &cell)
{
    std::vector<std::pair<Key, double>> native, counted;
    if (cell.has_native_profile)
        for (const NativeSdlCall &call : cell.native_profile.sdl_calls)
            native.push_back({{call.function, call.library}, call.inclusive});
    double frame = counted_frame(cell);
    // Native values are already shares, while counted ones are cycles and are divided by the frame
    // to be comparable.
    if (frame > 0.0)
        for (const SdlCallCost &call : cell.counted.sdl_calls)
            counted.push_back({{call.function, call.library}, call.inclusive / frame});
    return joined(native, counted);
}

std::vector<SideBySideRow> side_by_side_libraries(const CellOutcome &cell)
{
    std::vector<std::pair<Key, double>> native, counted;
    if (cell.has_native_profile)
        for (const NativeLibraryShare &library : cell.native_profile.libraries)
            native.push_back({{library.library, ""}, library.self});
    double frame = counted_frame(cell);
    if (frame > 0.0)
        for (const LibraryCost &library : cell.counted.libraries)
            counted.push_back({{library.library, ""}, library.self / frame});
    return joined(native, counted);
}

std::vector<SideBySideRow> side_by_side_functions(const CellOutcome &cell, size_t most)
{
    std::vector<std::pair<Key, double>> native, counted;
    if (cell.has_native_profile)
        for (const NativeFunctionShare &function : cell.native_profile.functions)
            if (native.size() < most)
                native.push_back({{function.function, function.library}, function.self});
    double frame = counted_frame(cell);
    if (frame > 0.0)
        for (const FunctionCost &function : cell.counted.profile)
            counted.push_back({{function.function, function.library}, function.self / frame});
    std::vector<SideBySideRow> rows = joined(native, counted);
    // Of the functions only counted, the dearest few that show as a share.
    size_t native_rows = native.size();
    std::vector<SideBySideRow> kept(rows.begin(), rows.begin() + static_cast<long>(native_rows));
    // At most "most" counted-only rows are added, so 5 gives up to 10 rows. Beside a native
    // profile, a share under 0.0005 is dropped, as it would print as 0.0. Rows past native_rows
    // come from the counted list, so counted is set there.
    for (size_t i = native_rows; i < rows.size() && kept.size() < native_rows + most; ++i)
        if (!cell.has_native_profile || *rows[i].counted >= 0.0005)
            kept.push_back(rows[i]);
    return kept;
}

std::string native_profile_markdown(const SweepSummary &summary)
{
    std::string text;
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        const CellOutcome &cell = summary.cells[i];
        std::string name = fmt::format("Cell {} ({})", i + 1, markdown_escaped(cell_key(cell.cell), false));
        if (!cell.has_native_profile) {
            // A missing profile is mentioned only when a reason was recorded; otherwise the cell
            // is passed over silently, and a summary without either gives an empty string.
            if (!cell.native_profile_absent.empty())
                text += name + ": no native profile: " + markdown_escaped(cell.native_profile_absent, false) +
                        "\n\n";
            continue;
        }
        const NativeProfile &profile = cell.native_profile;
        bool counted = counted_frame(cell) > 0.0;
        text += fmt::format("{}: {}native time sampled by perf ({} samples, {:.0f} % of them unwound to main)\n\n",
                            name, counted ? "the counted frame's estimated cycles beside " : "", profile.samples,
                            100.0 * profile.whole_chains);
        if (std::string stopped = short_chains_text(profile); !stopped.empty())
            text += markdown_escaped(stopped, false) + ".\n\n";
        std::vector<SideBySideRow> calls = side_by_side_calls(cell);
        if (!calls.empty())
            text += table(calls, "SDL call", false, counted) + "\n";
        text += table(side_by_side_libraries(cell), "Library", true, counted) + "\n";
        text += table(side_by_side_functions(cell, 5), "Function (self)", false, counted) + "\n";
    }
    return text;
}

} // namespace sweep
