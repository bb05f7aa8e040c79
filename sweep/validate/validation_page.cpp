// The validation page: what was compared, the verdicts, the captures of
// each first differing frame with their difference image, every comparison.
#include "sweep/validate/validation_page.h"

#include <algorithm>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "sweep/render/html_page.h"
#include "sweep/render/html_text.h"
#include "sweep/validate/validation_output.h"

namespace sweep {

namespace {

// Captures side by side where they fit, each at its own size (scaled down,
// a single differing pixel could vanish) and scrolling inside its box on a
// narrow screen.
const char *const captures_style = R"css(
.captures { display: flex; flex-wrap: wrap; gap: 12px; margin: 8px 0 18px; }
.captures figure { margin: 0; max-width: 100%; overflow-x: auto; }
.captures img { display: block; border: 1px solid #ccc; }
.captures img.enlarged { image-rendering: pixelated; }
.captures figcaption { font-size: 0.9em; color: #444; margin-top: 4px; max-width: 640px; }
)css";

// Images narrower than this are shown enlarged, a whole number of times,
// with their pixels kept square, so that a small screen's pixels show.
constexpr int least_shown_width = 320;

// Puts the separator before every text but the first, so {"1", "20"} gives "1, 20" and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string> &texts)
{
    std::string out;
    for (const std::string &text : texts)
        out += (out.empty() ? "" : ", ") + text;
    return out;
}

// Gives the CSS class for a result's text. captures_style does not define these classes, so the
// names have to match the style the page gets from elsewhere. The missing case leaves the switch
// for the final return, which also covers a value outside the enumeration.
const char *result_class(RuntimeResult result)
{
    switch (result) {
    case RuntimeResult::identical:
        return "verdict-same";
    case RuntimeResult::differs:
        return "verdict-slower";
    case RuntimeResult::missing:
        break;
    }
    return "status-incomplete";
}

// Asks for three decimals, as the Markdown tables do, so 12 differing pixels of 4800 show the same
// 0.250 in every output.
std::string share_text(const ImageDifference &difference)
{
    return format_fixed(differing_percent(difference), 3) + " %";
}

// The image has to have a width above 0, because the scale divides by it; verdict_section checks
// this before it calls. The caption is plain text and is escaped here, once for the alt attribute
// and once for the visible caption.
std::string capture_figure(const RgbImage &image, const std::string &caption)
{
    // Rounds the division up to reach at least least_shown_width with a whole factor: a width of
    // 100 gives (320 + 99) / 100 = 4 and is shown 400 wide, a width of 160 gives 2 and exactly
    // 320. From 320 on the image keeps its own size.
    int scale = image.width >= least_shown_width ? 1 : (least_shown_width + image.width - 1) / image.width;
    // Only the width and height attributes are scaled. The embedded PNG keeps the captured pixels,
    // and the browser enlarges them with the pixelated rule that the "enlarged" class selects.
    return fmt::format("<figure><img src=\"{}\" width=\"{}\" height=\"{}\"{} alt=\"{}\"><figcaption>{}"
                       "</figcaption></figure>",
                       png_data_uri(image), image.width * scale, image.height * scale,
                       scale > 1 ? " class=\"enlarged\"" : "", html_escape(caption), html_escape(caption));
}

// Returns plain text, which validation_page escapes, so names must not be escaped here as well.
// The cases go from the most special to the general one, and their order matters.
std::string lede(const ValidationResults &results)
{
    // Indexed by the numeric value of RuntimeResult: 0 identical, 1 differs, 2 missing. Reordering
    // that enumeration would silently swap the counts in the sentences below, and a fourth value
    // would need a larger array.
    size_t counts[3] = {0, 0, 0};
    for (const RuntimeVerdict &verdict : results.verdicts)
        ++counts[static_cast<int>(verdict.result)];
    // Has to come before the comparison of counts[0] with the number of verdicts, which would also
    // hold for 0 of 0 and claim that every runtime matched.
    if (results.verdicts.empty())
        return "Nothing was compared.";
    // A single verdict is named in full instead of counted, with the frame from which it differs
    // or has no capture.
    if (results.verdicts.size() == 1) {
        const RuntimeVerdict &verdict = results.verdicts.front();
        std::string found = verdict.result == RuntimeResult::identical ? "identical in every frame compared"
                            : verdict.result == RuntimeResult::differs
                                ? "first differs at frame " + std::to_string(verdict.first_frame)
                                : "no verdict from frame " + std::to_string(verdict.first_frame) + " on";
        return verdict.configuration + ", " + verdict.runtime + " against " + verdict.reference + ": " + found +
               ".";
    }
    if (counts[0] == results.verdicts.size())
        return fmt::format("Every runtime drew the same pixels as {} in every frame compared ({} {}).",
                           results.runtimes.front(), counts[0],
                           counts[0] == 1 ? "verdict" : "verdicts of a configuration and runtime");
    // The three counts add up to the total, for example 6 verdicts as 4 identical, 1 differing and
    // 1 missing. As above, runtimes.front() is the reference, so the list of runtimes cannot be
    // empty once there are verdicts.
    return fmt::format("Of {} verdicts of a configuration and runtime against {}: {} identical, {} differing, {} "
                       "missing a capture.",
                       results.verdicts.size(), results.runtimes.front(), counts[0], counts[1], counts[2]);
}

// header and numeric are matched by position and both have eight entries, as many as the cells
// each row writes; a new column has to be added in all three places.
std::string verdicts_table(const ValidationResults &results)
{
    HtmlTable table;
    table.id = "verdicts";
    table.header = {"Configuration",         "Runtime",         "Against",          "Verdict",
                    "First differing frame", "Share of pixels", "Differing pixels", "Of them slightly"};
    table.numeric = {false, false, false, false, true, true, true, true};
    for (const RuntimeVerdict &verdict : results.verdicts) {
        bool differs = verdict.result == RuntimeResult::differs;
        const ImageDifference &difference = verdict.first.difference;
        // The verdict cell is put together by hand because it carries a class; its text comes from
        // fixed names. The frame is shown for a missing verdict too, while the three figures need
        // a measured difference and are dashes otherwise.
        table.rows.push_back(
            "<tr>" + td(verdict.configuration) + td(verdict.runtime) + td(verdict.reference) + "<td class=\"" +
            result_class(verdict.result) + "\">" + result_name(verdict.result) + "</td>" +
            td(verdict.first_frame ? std::to_string(verdict.first_frame) : "–", true) +
            td(differs ? share_text(difference) : "–", true) +
            td(differs ? fmt::format("{} of {}", difference.differing_pixels, difference.pixels) : "–", true) +
            td(differs ? std::to_string(difference.slight_pixels) : "–", true) + "</tr>");
    }
    return table_html(table);
}

// A verdict's section: what it found, and the images that show it.
std::string verdict_section(const RuntimeVerdict &verdict, const std::vector<std::uint64_t> &frames)
{
    const ImageDifference &difference = verdict.first.difference;
    std::string out = "<section class=\"verdict\"><h3>" + html_escape(verdict.configuration) + ": " +
                      html_escape(verdict.runtime) + " against " + html_escape(verdict.reference) + "</h3>\n";
    // Collected apart from the text so that the box around the images can be left out when there
    // are none.
    std::string figures;
    switch (verdict.result) {
    case RuntimeResult::identical: {
        // The highest number is looked up because the list need not be sorted. It has to hold at
        // least one frame, since the result of max_element is dereferenced without a test.
        std::string last = std::to_string(*std::max_element(frames.begin(), frames.end()));
        out += fmt::format("<p><span class=\"verdict-same\">Identical</span> in all {} frames compared. Frame {} "
                           "as both drew it:</p>\n",
                           verdict.frames_compared, last);
        // Verdicts from runtime_verdicts come without images, and an image never filled in has no
        // width to scale by. The text above stands either way.
        if (verdict.expected.width > 0)
            figures += capture_figure(verdict.expected,
                                      verdict.reference + " and " + verdict.runtime + ", frame " + last);
        break;
    }
    case RuntimeResult::differs: {
        std::string frame = std::to_string(verdict.first_frame);
        out += fmt::format("<p><span class=\"verdict-slower\">First differs at frame {}</span>: {} of its pixels "
                           "({} of {}), {} of them slightly (by at most {} of 255 in every channel), the largest "
                           "difference {} of 255 in a channel, within x {}..{}, y {}..{}. Difference image: "
                           "<code>{}/{}</code>.</p>\n",
                           frame, share_text(difference), difference.differing_pixels, difference.pixels,
                           difference.slight_pixels, slight_difference, difference.largest_difference,
                           difference.left, difference.right, difference.top, difference.bottom,
                           html_escape(verdict.directory), html_escape(verdict.first.note));
        // Only the reference capture is tested, so whoever fills the images has to set all three
        // together: an empty second or third one would reach the division in capture_figure.
        if (verdict.expected.width > 0) {
            figures += capture_figure(verdict.expected,
                                      verdict.reference + ", frame " + frame + " (the reference)");
            figures += capture_figure(verdict.actual, verdict.runtime + ", frame " + frame);
            figures += capture_figure(verdict.marked,
                                      "Difference: the differing pixels in red over the darkened reference");
        }
        break;
    }
    case RuntimeResult::missing:
        out += fmt::format("<p><span class=\"status-incomplete\">No verdict</span> from frame {} on: {}.</p>\n",
                           verdict.first_frame, html_escape(verdict.first.note));
        break;
    }
    if (!figures.empty())
        out += "<div class=\"captures\">" + figures + "</div>\n";
    return out + "</section>\n";
}

// Nine columns, again matched by position across header, numeric and the cells. Unlike the
// Markdown table it has no column for slight differences.
std::string comparisons_table(const ValidationResults &results)
{
    HtmlTable table;
    table.id = "comparisons";
    table.header = {
        "Configuration",      "Frame", "Runtime", "Against", "Result", "Differing pixels", "Share of pixels",
        "Largest difference", "Where"};
    table.numeric = {false, true, false, false, false, true, true, true, false};
    for (const CaptureComparison &row : results.comparisons) {
        const ImageDifference &difference = row.difference;
        bool compared = row.verdict != CaptureVerdict::missing;
        // Three cases share the column: the reason when a capture is missing, a dash when the
        // images were compared but no box exists, and otherwise the bounds of the differing
        // pixels.
        std::string where = !compared ? row.note
                            : difference.left < 0
                                ? "–"
                                : fmt::format("x {}..{}, y {}..{}", difference.left, difference.right,
                                              difference.top, difference.bottom);
        // The last cell is written by hand for its "wrap" class, so its text, which may be a
        // free-form note, has to be escaped explicitly.
        table.rows.push_back("<tr>" + td(row.configuration) + td(std::to_string(row.frame), true) +
                             td(row.runtime) + td(row.reference) + "<td class=\"" +
                             (row.verdict == CaptureVerdict::same      ? "verdict-same"
                              : row.verdict == CaptureVerdict::differs ? "verdict-slower"
                                                                       : "status-incomplete") +
                             "\">" + verdict_name(row.verdict) + "</td>" +
                             td(compared ? std::to_string(difference.differing_pixels) : "–", true) +
                             td(compared ? share_text(difference) : "–", true) +
                             td(compared ? std::to_string(difference.largest_difference) : "–", true) +
                             "<td class=\"wrap\">" + html_escape(where) + "</td></tr>");
    }
    return table_html(table);
}

} // namespace

std::string png_data_uri(const RgbImage &image)
{
    std::string png = png_bytes(image);
    // Base64 turns every started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // terminating zero byte, hence the extra 1: 10 bytes need 4 * 4 + 1 = 17. The length is passed
    // as an int, so the PNG's size has to fit one.
    std::string base64(4 * ((png.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()),
                                  reinterpret_cast<const unsigned char *>(png.data()),
                                  static_cast<int>(png.size()));
    // The returned count leaves out the terminating zero, so this cuts it off; otherwise it would
    // end up inside the URI.
    base64.resize(static_cast<size_t>(written));
    return "data:image/png;base64," + base64;
}

// Builds the whole page in memory and returns it. The images have to be in the verdicts
// beforehand, as nothing is loaded here.
std::string validation_page(const ValidationResults &results)
{
    std::vector<std::string> frames;
    for (std::uint64_t frame : results.frames)
        frames.push_back(std::to_string(frame));
    // The input and the clock are passed on even when empty, where validation_document drops their
    // lines itself.
    std::string body = "<h1>spritebench validation</h1>\n<p class=\"lede\">" + html_escape(lede(results)) +
                       "</p>\n" +
                       facts_list({{"Runtimes", joined(results.runtimes) + " (each compared with the first)"},
                                   {"Frames captured", joined(frames)},
                                   {"Placement seed", std::to_string(results.placement_seed)},
                                   {"Input", results.input},
                                   {"Programs' clock", program_clock(results)}});
    body += "<h2>Verdicts</h2>\n<p>Per configuration and runtime: identical in every frame compared, or the first "
            "frame that differs, with the share of its pixels that differ. A pixel differs when any of its red, "
            "green and blue values does.</p>\n" +
            verdicts_table(results);
    // One section per verdict, in the order of the table above. The full frame list goes along
    // because an identical verdict has no first frame to name and shows the last one instead.
    for (const RuntimeVerdict &verdict : results.verdicts)
        body += verdict_section(verdict, results.frames);
    body += "<h2>Every frame compared</h2>\n" + comparisons_table(results);
    return html_document("spritebench validation", body, captures_style);
}

} // namespace sweep
