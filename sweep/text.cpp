// Escaping bytes that are not valid UTF-8 or are control characters.
#include "sweep/text.h"

#include <fmt/format.h>

namespace sweep {

// The caller keeps at below text.size(), because the lead byte is read before any length check.
size_t utf8_sequence_length(const std::string &text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length;
    // These bounds apply to the second byte only; the lead bytes below that narrow them shut out
    // overlong forms, surrogates and values past U+10FFFF. ED A0 80, for one, would be U+D800, so
    // after ED the second byte stops at 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a sequence cut
    // short.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

std::string escape_unprintable(const std::string &text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t length = utf8_sequence_length(text, at);
        unsigned char c = static_cast<unsigned char>(text[at]);
        // A bad byte is escaped alone and the scan resumes at the next one, so E2 82 41 becomes
        // \xe2\x82A.
        if (length == 0 || (length == 1 && ((c < 0x20 && c != '\t') || c == 0x7F))) {
            out += fmt::format("\\x{:02x}", c);
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string cut_text(const std::string &text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    // text[end] is the first byte dropped. With a limit of 4, "abc" followed by E2 82 AC steps
    // back from 82 to E2 and keeps "abc". The mark comes on top of the limit.
    size_t end = max_bytes;
    // Back to the start of a sequence whose continuation bytes were cut.
    for (size_t back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end) + fmt::format("\xe2\x80\xa6 (cut at {} bytes)", max_bytes); // U+2026, an ellipsis
}

std::string json_text(const nlohmann::json &document)
{
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<std::string> split_text(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    // After a trailing separator start equals text.size(), for which substr gives the empty last
    // piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace sweep
