// Escaping text for Markdown.
#include "sweep/render/markdown_text.h"

#include "sweep/text.h"

namespace sweep {

// Escapes unprintable bytes, then rewrites the rest in one pass: a backquote becomes an
// apostrophe, < and & become entities, and in a table | gains a backslash.
std::string markdown_escaped(const std::string &raw, bool in_table)
{
    std::string out;
    for (char c : escape_unprintable(raw)) {
        if (c == '`')
            c = '\'';
        if (c == '<') {
            out += "&lt;";
            continue;
        }
        if (c == '&') {
            out += "&amp;";
            continue;
        }
        if (c == '|' && in_table)
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace sweep
