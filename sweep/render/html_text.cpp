// Escaping for HTML and SVG, and number formatting for the pages.
#include "sweep/render/html_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "sweep/text.h"

namespace sweep {

// Turns text and numbers into strings for markup. Escaping walks the text one UTF-8 sequence at a
// time: longer sequences are copied whole, single bytes are checked one by one, and an invalid
// byte costs one replacement character before the walk resumes at the next byte. The number
// helpers mostly end in format_fixed, which writes a dash for infinities and NaN.
std::string html_escape(const std::string &text)
{
    const char *const replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            out += replacement;
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        char c = text[at++];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                out += replacement;
            else
                out += c;
        }
    }
    return out;
}

std::string format_fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "–";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // "-0.0" and the like read as a sign with nothing behind it.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string format_significant(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0)
        return format_fixed(value, 0);
    // The power of ten of the leading digit decides the decimals. For three digits 0.0575 has
    // magnitude -2 and gets 4 decimals, 11.5 has magnitude 1 and gets 1. Digits before the point
    // are kept: 12345 stays whole.
    int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    return format_fixed(value, std::max(0, digits - 1 - magnitude));
}

std::string svg_coordinate(double value)
{
    return format_fixed(std::round(value * 10.0) / 10.0, 1);
}

std::string format_rate(double value)
{
    return format_fixed(value, std::fabs(value) >= 10000.0 ? 0 : 1);
}

std::string tick_label(double value)
{
    // Below 1e15 a whole number fits the buffer in full; others go through %.6g, which may use an
    // exponent.
    if (value == std::round(value) && std::fabs(value) < 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        // Negative zero prints as "-0", so it is replaced.
        return text[0] == '-' && text[1] == '0' && text[2] == 0 ? "0" : text;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string number_text(double value)
{
    return nlohmann::json(value).dump();
}

} // namespace sweep
