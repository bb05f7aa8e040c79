// Text from outside the sweep (paths, a benchmark's error output) made safe
// for the files and the terminal the sweep writes, and a list given as text
// split into its pieces.
#ifndef SPRITEBENCH_SWEEP_TEXT_H
#define SPRITEBENCH_SWEEP_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sweep {

// The text with every byte that is not part of valid UTF-8, and every
// control character but the tab, written as \xHH; valid text passes as it is.
std::string escape_unprintable(const std::string &text);

// What is kept of an error text from outside (a benchmark's error output,
// a frame rate it printed): about a kilobyte, so that a benchmark writing
// megabytes on one line cannot swell every output with them.
constexpr std::size_t error_text_bytes = 1024;

// The text when it holds at most max_bytes; otherwise its first max_bytes
// or a little fewer (a UTF-8 sequence is not split), marked as cut.
std::string cut_text(const std::string &text, std::size_t max_bytes = error_text_bytes);

// The length of the valid UTF-8 sequence at text[at], or 0 when there is
// none (overlong forms, surrogates and values beyond U+10FFFF included).
size_t utf8_sequence_length(const std::string &text, size_t at);

/*
 * The document as JSON text, indented by two spaces, with a line end. Its
 * strings may come from outside (paths, a benchmark's error output) and
 * need not be UTF-8: each byte that is not part of valid UTF-8 becomes
 * U+FFFD, the replacement character, where the JSON library would throw.
 */
std::string json_text(const nlohmann::json &document);

// The pieces of text between separators, empty ones kept: n separators give
// n + 1 pieces, and "" gives one empty piece.
std::vector<std::string> split_text(const std::string &text, char separator);

} // namespace sweep

#endif
