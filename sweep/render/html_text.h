// Text for HTML pages and SVG drawings: escaping of anything that came from
// a run, and numbers written the way the pages show them.
#ifndef SPRITEBENCH_SWEEP_HTML_TEXT_H
#define SPRITEBENCH_SWEEP_HTML_TEXT_H

#include <string>

namespace sweep {

// Safe both as element text and inside a quoted attribute value: & < > " '
// become entities; control characters other than tab and line breaks, and
// bytes that are not UTF-8, become U+FFFD.
std::string html_escape(const std::string &text);

// A figure for a reader: `decimals` places, with no "-0".
std::string format_fixed(double value, int decimals);

// A figure of widely varying size, such as a frame time in milliseconds,
// to `digits` significant digits without an exponent: 0.0575, 0.530, 11.5.
std::string format_significant(double value, int digits);

// A coordinate in an SVG drawing: one decimal place at most.
std::string svg_coordinate(double value);

// A frame rate or time as a table shows it: one decimal place under 10000,
// none above; an integer-valued tick label without decimals.
std::string format_rate(double value);
std::string tick_label(double value);

// A number as JSON writes it: 2.0, 0.25, 9.
std::string number_text(double value);

} // namespace sweep

#endif
