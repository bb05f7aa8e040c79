// The counted section of the report page: a table of the measures, then per
// cell its library bar, the SDL calls its program makes and its table of top
// functions.
#include "sweep/outputs/html_profile.h"

#include <cmath>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "sweep/model/axes.h"
#include "sweep/model/counted_cell.h"
#include "sweep/outputs/native_profile_text.h"
#include "sweep/render/html_page.h"
#include "sweep/render/html_text.h"
#include "sweep/render/plot_layout.h"
#include "sweep/model/measures.h"

namespace sweep {

namespace {

// The spread beyond which a cell's runs are flagged, as the page states it.
std::string spread_flag_text()
{
    // The table's flag cells and the section's introduction both take the limit from here, so they
    // cannot state different ones.
    return fmt::format("{} %", counted_spread_flag_percent);
}

// Counts per frame are large: thousands separated, no decimals beyond one.
std::string format_count(double value)
{
    // Infinity and NaN have no digits to group, so they are shown as a dash.
    if (!std::isfinite(value))
        return "–";
    if (std::fabs(value) < 100.0)
        return format_fixed(value, 1);
    std::string digits = fmt::format("{:.0f}", value);
    std::string out;
    int since = 0;
    // Goes through the digits from the right and puts a comma in front of each full group of
    // three, so 1234567 becomes 1,234,567. The test for the minus sign keeps -123456 from becoming
    // -,123,456.
    for (size_t i = digits.size(); i-- > 0;) {
        if (since == 3 && digits[i] != '-') {
            out.insert(out.begin(), ',');
            since = 0;
        }
        out.insert(out.begin(), digits[i]);
        ++since;
    }
    return out;
}

// A library's number in the colours map, taken modulo the ten entries, picks its colour, so an
// eleventh library shares the first one's.
const char *const library_colours[] = {"#3b6fb6", "#d9822b", "#3a9a5b", "#c23b3b", "#8a63b8",
                                       "#7a6a4f", "#c2569b", "#6b6b6b", "#2a9fa8", "#a8a83a"};

/*
 * One horizontal bar, the width of the frame's estimated cycles, split into
 * the libraries' shares in a colour each (the same library the same colour
 * on every bar of the page), with the shares also in words below it.
 */
std::string library_bar(const std::vector<LibraryCost> &libraries, std::map<std::string, size_t> *colours,
                        const std::string &title)
{
    // Negative costs count as 0 here and again in the loop below. The two must agree, or the
    // pieces would not add up to the full width.
    double total = 0.0;
    for (const LibraryCost &library : libraries)
        total += std::max(0.0, library.self);
    // No libraries, or none with a cost, gives no bar, which also keeps the shares below from
    // dividing by 0. Callers join the empty text in without a check.
    if (!(total > 0.0))
        return "";
    // A title, the bar, and a scale of 0 to 100 % under it.
    const double width = 560.0, height = 120.0, left = 10.0, right = 550.0, top = 30.0, bar = 60.0;
    // The bar is 540 units wide, so a library with a quarter of the total gets a piece of 135.
    const double span = right - left;
    std::string svg = fmt::format("<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {} {}\" "
                                  "width=\"{}\" height=\"{}\" role=\"img\"><title>{}</title>"
                                  "<text class=\"plot-title\" x=\"{}\" y=\"16\">{}</text>",
                                  svg_coordinate(width), svg_coordinate(height), svg_coordinate(width),
                                  svg_coordinate(height), html_escape(title), svg_coordinate(left),
                                  html_escape(title));
    std::string words;
    double x = left;
    for (const LibraryCost &library : libraries) {
        double self = std::max(0.0, library.self);
        // emplace leaves a known library's number alone and gives a new one the map's size before
        // insertion: 0 for the first, 1 for the second. Passing the same map to several bars is
        // what keeps a library's colour the same on them.
        auto found = colours->emplace(library.library, colours->size()).first;
        const char *colour = library_colours[found->second % (sizeof library_colours / sizeof *library_colours)];
        double share = self / total;
        double w = share * span;
        // A piece narrower than half a unit, about 0.09 % of the bar, is not drawn. x still moves
        // on by its width, so the pieces after it keep their true positions.
        if (w >= 0.5)
            svg += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"><title>{}: {} %"
                               "</title></rect>",
                               svg_coordinate(x), svg_coordinate(top), svg_coordinate(w), svg_coordinate(bar),
                               colour, html_escape(library.library), format_fixed(100.0 * share, 1));
        x += w;
        // Shares below 0.1 % are left out of the words, so the listed figures can add up to a
        // little less than 100 %.
        if (share >= 0.001)
            words += std::string(words.empty() ? "" : "; ") +
                     "<span class=\"lib-swatch\" style=\"background:" + colour + "\"></span>" +
                     html_escape(library.library) + " " + format_fixed(100.0 * share, 1) + " %";
    }
    // SVG paints in document order, so the frame comes after the pieces to lie on top of them.
    svg += fmt::format("<rect class=\"frame\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                       svg_coordinate(left), svg_coordinate(top), svg_coordinate(span), svg_coordinate(bar));
    // The ticks fall at x = 10, 145, 280, 415 and 550. The first and last labels are anchored at
    // their start and end, so they extend inwards from the bar's edges and not past them.
    for (int percent = 0; percent <= 100; percent += 25) {
        double tick = left + span * percent / 100.0;
        svg += fmt::format("<line class=\"grid\" x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\"/>"
                           "<text class=\"tick\" x=\"{0}\" y=\"{3}\" text-anchor=\"{4}\">{5} %</text>",
                           svg_coordinate(tick), svg_coordinate(top + bar), svg_coordinate(top + bar + 5),
                           svg_coordinate(top + bar + 18),
                           percent == 0     ? "start"
                           : percent == 100 ? "end"
                                            : "middle",
                           percent);
    }
    return plot_figure(svg + "</svg>", words);
}

std::string measures_table(const std::vector<CellOutcome> &cells, const std::vector<bool> &varying)
{
    // header and numeric hold one entry per column and must grow together; the loops below push to
    // both.
    HtmlTable table{"counted-table", {"Cell", "Configuration"}, {true, false}, {}};
    for (const Measure *row : measures_in(MeasureGroup::counted)) {
        // The same list of measures gives the headers here and the cells of each row below, which
        // keeps figures under their own headings.
        table.header.push_back(std::string(row->column) + " / frame");
        table.numeric.push_back(true);
    }
    for (const char *header : {"Frames", "Runs", "Spread %", "Runs agree"}) {
        table.header.push_back(header);
        // The last column holds words, the other three numbers.
        table.numeric.push_back(std::string(header) != "Runs agree");
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].has_counted)
            continue;
        const CountedCell &counted = cells[i].counted;
        // The number is the cell's place in the whole sweep, not in this table. With the second
        // cell uncounted the rows read 1, 3, which matches the headings of the profile cards.
        std::string number = std::to_string(i + 1);
        std::string row = "<tr data-cell=\"" + number + "\">" + td(number, true) +
                          td(cell_label(cells[i].cell, varying));
        // counted_field is a pointer to a member, so each measure picks its own figure out of the
        // cell's median.
        for (const Measure *measure : measures_in(MeasureGroup::counted))
            row += td(format_count(counted.median.*measure->counted_field), true);
        row += td(std::to_string(counted.frames), true) + td(std::to_string(counted.runs), true) +
               td(format_significant(counted.spread_percent, 2), true);
        // Written without td because a flagged cell needs its own class, which the section's style
        // colours.
        row += counted.flagged ? "<td class=\"flag\">no: beyond " + spread_flag_text() + "</td>" : "<td>yes</td>";
        table.rows.push_back(row + "</tr>");
    }
    return table_html(table);
}

/*
 * The cell's native profile: a bar of the sampled time by library, in the
 * counted bar's colours, and tables of the SDL calls and the top functions
 * with the counted share beside the native one where the cell was counted.
 */
std::string native_parts(const CellOutcome &cell, const std::string &number,
                         std::map<std::string, size_t> *colours)
{
    // Without a profile there are two cases: a recorded reason becomes a note, and no reason adds
    // nothing to the page.
    if (!cell.has_native_profile)
        return cell.native_profile_absent.empty()
                   ? std::string()
                   : "<p class=\"note\">No native profile: " + html_escape(cell.native_profile_absent) + "</p>\n";
    const NativeProfile &profile = cell.native_profile;
    std::vector<LibraryCost> libraries;
    // The native shares are put into the counted profile's type so that library_bar can draw both.
    // It divides by its own total, so the unit of self does not matter.
    for (const NativeLibraryShare &library : profile.libraries)
        libraries.push_back({library.library, library.self});
    bool counted = cell.has_counted;
    // Builds either table of the native part. The counted column depends on one flag in the
    // header, the numeric list and the rows, so these must change together or the cells shift
    // under the wrong headings.
    auto side_by_side = [&](const std::string &id, const char *first, const std::vector<SideBySideRow> &rows) {
        HtmlTable table{id, {first, "Library"}, {false, false}, {}};
        if (counted) {
            table.header.push_back("Counted %");
            table.numeric.push_back(true);
        }
        table.header.push_back("Native %");
        table.numeric.push_back(true);
        for (const SideBySideRow &row : rows)
            table.rows.push_back("<tr>" + td(row.name) + td(row.library) +
                                 (counted ? td(share_text(row.counted), true) : std::string()) +
                                 td(share_text(row.native), true) + "</tr>");
        // Without rows the table is dropped whole, so no bare header is left on the page.
        return rows.empty() ? std::string() : table_html(table);
    };
    // whole_chains is a fraction, so 0.97 is shown as 97 %. The warning in bold appears only when
    // short_chains_text has something to say, and the sentence on shares speaks of counted ones
    // only where the tables have that column.
    return library_bar(libraries, colours,
                       "Cell " + number + ": native time by library, sampled (" + std::to_string(profile.samples) +
                           " samples)") +
           "<p class=\"note\">Sampled by perf on the CPU clock over " + format_fixed(profile.seconds, 2) +
           " s of the frame loop; " + format_fixed(100.0 * profile.whole_chains, 0) +
           " % of the samples were unwound back to main. " +
           (short_chains_text(profile).empty()
                ? std::string()
                : "<strong>" + html_escape(short_chains_text(profile)) + ".</strong> ") +
           (counted ? "Counted shares are of the frame's estimated cycles, native ones of the sampled time."
                    : "Shares are of the sampled time.") +
           "</p>\n" + side_by_side("native-calls-" + number, "SDL call", side_by_side_calls(cell)) +
           side_by_side("native-functions-" + number, "Function (self)", side_by_side_functions(cell, 8));
}

std::string profile_card(const CellOutcome &cell, size_t index, std::map<std::string, size_t> *colours)
{
    const CountedCell &counted = cell.counted;
    std::string number = std::to_string(index + 1);
    // The estimated cycles of the median frame are the base of both percentage columns: a function
    // with 120000 of 480000 shows 25.0. When they are 0 the columns show a dash instead of
    // dividing by 0.
    double frame = counted.median.estimated_cycles;
    HtmlTable table{"profile-" + number,
                    {"Function", "Library", "Self / frame", "Self %", "Inclusive / frame"},
                    {false, false, true, true, true},
                    {}};
    for (const FunctionCost &function : counted.profile)
        table.rows.push_back(
            "<tr>" + td(function.function) + td(function.library) + td(format_count(function.self), true) +
            td(frame > 0.0 ? format_fixed(100.0 * function.self / frame, 1) : std::string("–"), true) +
            td(format_count(function.inclusive), true) + "</tr>");
    HtmlTable calls{"sdl-calls-" + number,
                    {"SDL call", "Library", "Calls / frame", "Inclusive / frame", "Of the frame %"},
                    {false, false, true, true, true},
                    {}};
    // Inclusive cost takes in everything a call ran, so when one listed call runs inside another
    // its cycles count in both rows, and the last column need not add up to 100.
    for (const SdlCallCost &call : counted.sdl_calls)
        calls.rows.push_back(
            "<tr>" + td(call.function) + td(call.library) + td(format_count(call.calls), true) +
            td(format_count(call.inclusive), true) +
            td(frame > 0.0 ? format_fixed(100.0 * call.inclusive / frame, 1) : std::string("–"), true) + "</tr>");
    std::string files;
    for (const std::string &file : counted.files)
        files += (files.empty() ? "" : " ") + file;
    // The table of SDL calls is left out when it has no rows, while the function table is written
    // in any case. The native parts get the same colours map as the counted bar, so the two bars
    // of a cell can be compared by colour.
    return "<div class=\"profile\">\n<h3>Cell " + number + ": " + html_escape(cell_label(cell.cell)) + "</h3>\n" +
           library_bar(counted.libraries, colours, "Cell " + number + ": estimated cycles of a frame by library") +
           (calls.rows.empty() ? std::string() : table_html(calls)) + table_html(table) +
           native_parts(cell, number, colours) +
           (files.empty() ? "" : "<p class=\"note\">Callgrind files: " + html_escape(files) + "</p>") + "</div>\n";
}

} // namespace

// Covers just the cells without counts. A counted cell's native parts are written by profile_card
// within counted_section, so with both sections on a page no cell's native profile appears twice.
// A cell whose sampling failed still gets a card, which holds the reason.
std::string native_section(const std::vector<CellOutcome> &cells)
{
    std::string cards;
    std::map<std::string, size_t> colours;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].has_counted && (cells[i].has_native_profile || !cells[i].native_profile_absent.empty()))
            cards += "<div class=\"profile\">\n<h3>Cell " + std::to_string(i + 1) + ": " +
                     html_escape(cell_label(cells[i].cell)) + "</h3>\n" +
                     native_parts(cells[i], std::to_string(i + 1), &colours) + "</div>\n";
    // Without a card there is no section, so the page gets no heading with nothing under it.
    if (cards.empty())
        return "";
    // The swatch and profile styles are repeated from counted_section, because a sweep without
    // counts has this section alone.
    return "<section id=\"native\">\n<style>span.lib-swatch { display: inline-block; width: 10px; height: "
           "10px; margin-right: 4px; vertical-align: middle; } .profile { border-top: 1px solid #e2e2e2; "
           "margin-top: 10px; }</style>\n<h2>Where native time goes</h2>\n<p>Per cell, one more run on the "
           "wall clock after the sweep's, sampled by perf: the share of its time by library, by SDL call the "
           "program made (with all that call ran) and by function (its own time). Shares of one run are "
           "ratios, which hold while the machine's speed changes.</p>\n" +
           cards + "</section>\n";
}

std::string counted_section(const std::vector<CellOutcome> &cells, const std::optional<CountedFacts> &counted)
{
    bool any = false;
    // One counted cell is enough for the section; the table and the cards then skip the others one
    // by one.
    for (const CellOutcome &cell : cells)
        any = any || cell.has_counted;
    if (!any)
        return "";
    // Taken over all cells, counted or not, and used for the table's labels. The cards call
    // cell_label without it.
    std::vector<bool> varying = varying_axes(cells_of(cells));
    // One map goes through every card, numbering the libraries as the bars first meet them. A map
    // per card would let the same library change colour from cell to cell.
    std::map<std::string, size_t> colours;
    std::string cards;
    // The index in the full list is passed on, so that a card's heading has the same number as the
    // cell's row in the table.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].has_counted)
            cards += profile_card(cells[i], i, &colours);
    // The section's own style, so that pages without it stay as they are.
    return "<section id=\"counted\">\n<style>span.lib-swatch { display: inline-block; width: 10px; height: "
           "10px; margin-right: 4px; vertical-align: middle; } td.flag { color: #9a5b00; font-weight: 600; } "
           ".profile { border-top: 1px solid #e2e2e2; margin-top: 10px; }</style>\n<h2>Counted work per "
           "frame</h2>\n"
           "<p>Counted under callgrind with a fixed simulated cache" +
           (counted ? " and " + html_escape(clock_text(*counted)) : std::string()) +
           ", over the frames after the warm-up; each figure is the median of the cell's runs. Estimated cycles "
           "are L1 hits + 5 &times; last-level hits "
           "+ 35 &times; memory accesses. Runs of one cell that differ by more than " +
           spread_flag_text() +
           " in instructions or estimated cycles are flagged: their work itself changed.</p>\n" +
           measures_table(cells, varying) +
           "<h3>Where a frame goes</h3>\n<p>Per cell, the estimated cycles of a frame by library; the SDL "
           "functions the program calls, each with everything it called (inclusive), read from callgrind's "
           "calls, so that a stripped library below SDL's interface still shows under the call that reached "
           "it; and the functions that cost the most by their own work (self), with what they called "
           "(inclusive). Where the sweep sampled native time too (--native-profile), the same frame as the "
           "machine spent it follows: by library, and the SDL calls and functions with the counted share "
           "beside the native one, so that the model's cost and the machine's time can be read side by "
           "side.</p>\n" +
           cards + "</section>\n";
}

} // namespace sweep
