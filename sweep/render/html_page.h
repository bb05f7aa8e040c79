// What the sweep's two pages share: the document around them with its
// style sheet, lists of facts, figures and tables. Pages are self-contained:
// inline style and SVG, no script, font, image or link to fetch.
#ifndef SPRITEBENCH_SWEEP_HTML_PAGE_H
#define SPRITEBENCH_SWEEP_HTML_PAGE_H

#include <string>
#include <utility>
#include <vector>

namespace sweep {

// A complete document; `title` is text, `body` is HTML, `own_style` the
// page's own rules after the shared style sheet.
std::string html_document(const std::string &title, const std::string &body, const std::string &own_style = "");

// Label and value pairs as a definition list, values escaped; pairs with
// an empty value are left out.
using Facts = std::vector<std::pair<std::string, std::string>>;
std::string facts_list(const Facts &facts);

// A plot with a caption (HTML) under it; on a narrow screen the figure
// scrolls sideways rather than shrinking the plot's text past reading.
std::string plot_figure(const std::string &svg, const std::string &caption, const std::string &css_class = "");

// A table that scrolls sideways inside its box on a narrow screen. The
// header cells and rows are HTML; numeric columns are named in `numeric`.
struct HtmlTable {
    std::string id;
    std::vector<std::string> header;
    std::vector<bool> numeric;
    std::vector<std::string> rows; // each a complete <tr>
};
std::string table_html(const HtmlTable &table);

// A cell of a table row: `text` escaped, right-aligned when `numeric`.
std::string td(const std::string &text, bool numeric = false);

} // namespace sweep

#endif
