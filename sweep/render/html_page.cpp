// The document, style sheet and building blocks of the sweep's pages.
#include "sweep/render/html_page.h"

#include "sweep/render/html_text.h"

namespace sweep {

namespace {

// Readable from a phone's width to a wide screen: one column of text of at
// most 1280 px, tables and plots that scroll inside their own boxes, facts
// stacked under their labels on narrow screens.
const char *const style_sheet = R"css(
:root { color-scheme: light; }
body { margin: 0; color: #1b1b1b; background: #fff;
       font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 1280px; margin: 0 auto; padding: 16px 20px 40px; overflow-wrap: break-word; }
h1 { font-size: 1.6em; margin: 0.3em 0 0.2em; }
h2 { font-size: 1.25em; margin: 1.8em 0 0.6em; padding-bottom: 0.2em; border-bottom: 1px solid #ddd; }
h3 { font-size: 1.05em; margin: 1.2em 0 0.4em; }
p.lede { font-size: 1.05em; margin: 0.2em 0 1em; }
code, pre { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 0.88em; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #f5f5f5; padding: 8px 10px;
      border-radius: 4px; margin: 0.4em 0; }
dl.facts { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 3px 16px; margin: 0.4em 0; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
.table-wrap { overflow-x: auto; max-width: 100%; margin: 0.4em 0 1em; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; font-size: 14px; }
th, td { padding: 4px 5px; border-bottom: 1px solid #e6e6e6; text-align: left; vertical-align: top; }
th { background: #f3f3f3; font-weight: 600; position: sticky; top: 0; }
th.num, td.num { text-align: right; }
td.num { white-space: nowrap; }
td.wrap { white-space: normal; min-width: 8em; overflow-wrap: anywhere; }
tbody tr:hover { background: #fafaf0; }
figure.plot-figure { margin: 10px 0 18px; overflow-x: auto; max-width: 100%; }
figure.plot-figure figcaption { font-size: 0.9em; color: #444; margin-top: 4px; }
svg.plot { display: block; max-width: 100%; height: auto; }
svg.plot text { font-family: inherit; font-size: 12px; fill: #222; }
svg.plot text.plot-title { font-size: 14px; font-weight: 600; }
svg.plot text.tick { font-size: 11px; fill: #444; }
svg.plot text.verdict-label { font-weight: 600; }
svg.plot .grid { stroke: #e4e4e4; stroke-width: 1; }
svg.plot .frame { fill: none; stroke: #8a8a8a; stroke-width: 1; }
svg.plot .noise-band { fill: #e9e9e9; }
svg.plot .parity { stroke: #555; stroke-width: 1.2; stroke-dasharray: 4 3; }
svg.swatch { vertical-align: middle; margin-right: 4px; }
ul.legend { list-style: none; padding: 0; margin: 4px 0 8px; display: flex; flex-wrap: wrap; gap: 4px 18px; }
ul.legend li { white-space: nowrap; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(290px, 1fr)); gap: 12px; }
.cards > figure.plot-figure { margin: 0; border: 1px solid #e2e2e2; border-radius: 6px; padding: 8px; }
details summary { cursor: pointer; color: #333; }
.failure { border-left: 4px solid #b00020; padding: 2px 0 2px 12px; margin: 12px 0; }
.warnings li { margin: 3px 0; }
.status-failed, .verdict-slower { color: #b00020; font-weight: 600; }
.status-incomplete, .verdict-inconclusive { color: #9a5b00; font-weight: 600; }
.verdict-faster { color: #1b7f3b; font-weight: 600; }
.verdict-same { color: #555; font-weight: 600; }
footer { margin-top: 3em; font-size: 0.85em; color: #666; }
@media (max-width: 640px) {
  body { font-size: 14px; }
  main { padding: 10px 12px 30px; }
  th, td { padding: 3px 6px; }
}
)css";

} // namespace

// Only the title is escaped here. The body and own_style go in as they are, so text from a run
// must have been through html_escape before it reaches either. own_style follows the shared sheet
// inside the same style element, so where two rules have equal specificity and importance the
// page's own one wins.
std::string html_document(const std::string &title, const std::string &body, const std::string &own_style)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           html_escape(title) + "</title>\n<style>" + style_sheet + own_style +
           "</style>\n</head>\n<body>\n<main>\n" + body + "\n</main>\n</body>\n</html>\n";
}

// Labels are escaped as well as values, so neither may hold markup. When no fact has a value the
// result is still an empty dl element, not an empty string.
std::string facts_list(const Facts &facts)
{
    std::string out = "<dl class=\"facts\">";
    for (const auto &fact : facts) {
        // Skipping the pair as a whole keeps a label from standing over nothing.
        if (fact.second.empty())
            continue;
        out += "<dt>" + html_escape(fact.first) + "</dt><dd>" + html_escape(fact.second) + "</dd>";
    }
    return out + "</dl>\n";
}

// None of the three arguments is escaped: the drawing and the caption are markup and the class is
// expected to be a plain name. An empty caption leaves out the figcaption element, and with it the
// margin the style sheet puts above it.
std::string plot_figure(const std::string &svg, const std::string &caption, const std::string &css_class)
{
    // The shared class stays in front of an extra one, so the style sheet's scrolling rules keep
    // applying: css_class "wide" gives "plot-figure wide".
    std::string classes = css_class.empty() ? "plot-figure" : "plot-figure " + css_class;
    return "<figure class=\"" + classes + "\">" + svg +
           (caption.empty() ? "" : "<figcaption>" + caption + "</figcaption>") + "</figure>\n";
}

// The surrounding div is what scrolls, so a wide table does not widen the page. Of the table's
// parts only the id is escaped; header cells and rows are copied as markup, and cells holding text
// should be built with td().
std::string table_html(const HtmlTable &table)
{
    std::string out = "<div class=\"table-wrap\"><table";
    // Without an id the attribute is left out, since an empty id is not valid HTML.
    if (!table.id.empty())
        out += " id=\"" + html_escape(table.id) + "\"";
    out += "><thead><tr>";
    for (size_t i = 0; i < table.header.size(); ++i) {
        // numeric may be shorter than header: columns past its end count as text. It aligns the
        // header cell alone; body cells carry their own class from td(), so the two have to agree
        // for a column to line up.
        bool numeric = i < table.numeric.size() && table.numeric[i];
        out += numeric ? "<th class=\"num\">" : "<th>";
        out += table.header[i] + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    // Rows are not checked against the header, so a row with too few or too many cells goes out
    // unchanged.
    for (const std::string &row : table.rows)
        out += row + "\n";
    return out + "</tbody></table></div>\n";
}

std::string td(const std::string &text, bool numeric)
{
    return (numeric ? "<td class=\"num\">" : "<td>") + html_escape(text) + "</td>";
}

} // namespace sweep
