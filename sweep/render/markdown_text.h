// Text from outside written into Markdown, in a table cell or around it.
#ifndef SPRITEBENCH_SWEEP_MARKDOWN_TEXT_H
#define SPRITEBENCH_SWEEP_MARKDOWN_TEXT_H

#include <string>

namespace sweep {

// For Markdown text: a backquote would open a code span, '<' an HTML tag
// and '&' an entity, so those two are written as entities. In a table cell
// '|' would end the cell, also inside a code span, so there it is escaped.
// Unprintable bytes are made harmless first.
std::string markdown_escaped(const std::string &raw, bool in_table = true);

} // namespace sweep

#endif
