// Text from outside the sweep (paths, a benchmark's error output) made safe
// for the files and the terminal the sweep writes.
#ifndef SPRITEBENCH_SWEEP_TEXT_H
#define SPRITEBENCH_SWEEP_TEXT_H

#include <string>

namespace sweep {

// The text with every byte that is not part of valid UTF-8, and every
// control character but the tab, written as \xHH; valid text passes as it is.
std::string escape_unprintable(const std::string &text);

// Whether the whole text is valid UTF-8.
bool is_valid_utf8(const std::string &text);

} // namespace sweep

#endif
