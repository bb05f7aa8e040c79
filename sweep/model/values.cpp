// Reading and naming flag sets and screen sizes.
#include "sweep/model/values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "sweep/error.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// Converts flag sets, whole numbers and screen sizes from text, and flag sets back to text.
// Parsing and naming flags both go through the one table in flag_words, so they agree on spelling,
// and the table's order is the order of the names. An unknown flag word or a bad size comes back
// as nullopt, while whole_number throws Error. parse_screen_size splits at the first x and has
// parse_side check each half.
std::optional<int> parse_side(const std::string &text)
{
    // At most five digits reach atoi, so the value cannot overflow. A sign, a space or a second x
    // fails the digit test, so "640x480x2" gives nothing.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = std::atoi(text.c_str());
    if (value < 1 || value > 16384)
        return std::nullopt;
    return value;
}

} // namespace

const std::vector<FlagWord> &flag_words()
{
    static const std::vector<FlagWord> words = {
        {flag_hw, "hw"},
        {flag_flip, "flip"},
        {flag_fast, "fast"},
        {flag_fullscreen, "fullscreen"},
    };
    return words;
}

std::string flag_set_name(unsigned flags)
{
    std::string name;
    for (const FlagWord &word : flag_words()) {
        if (flags & word.bit) {
            if (!name.empty())
                name += '+';
            name += word.name;
        }
    }
    return name.empty() ? "none" : name;
}

std::optional<unsigned> parse_flag_set(const std::string &text)
{
    unsigned flags = 0;
    if (text.empty() || text == "none")
        return flags;
    for (std::string word : split_text(text, '+')) {
        // One leading dash is dropped from each word, so "-hw+flip" and "hw+flip" both give 3.
        if (!word.empty() && word[0] == '-')
            word.erase(0, 1);
        const std::vector<FlagWord> &words = flag_words();
        auto known = std::find_if(words.begin(), words.end(),
                                  [&](const FlagWord &flag) { return word == flag.name; });
        if (known == words.end())
            return std::nullopt;
        flags |= known->bit;
    }
    return flags;
}

long whole_number(const std::string &text, const char *what)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves end on the a. The int
    // limits matter where long is wider than int.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw Error(std::string(what) + " \"" + text + "\" is not a whole number");
    return value;
}

std::optional<ScreenSize> parse_screen_size(const std::string &text)
{
    size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    std::optional<int> width = parse_side(text.substr(0, x));
    std::optional<int> height = parse_side(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return ScreenSize{*width, *height};
}

} // namespace sweep
