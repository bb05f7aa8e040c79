// The shared checks of option values.
#include "sweep/commands/option_values.h"

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "sweep/error.h"

namespace sweep {

// Checks option values in two ways: a CLI11 validator that answers with a message, empty for
// success, and functions that throw Error naming the option.
const CLI::Validator not_empty(
    [](std::string &value) { return value.empty() ? std::string("an empty value names nothing") : std::string(); },
    "", "not empty");

void check_percent(double percent, const char *what)
{
    // Written as a negated range so that NaN fails too.
    if (!(percent >= 0.0 && percent < 100.0))
        throw Error(std::string(what) + " takes a percentage from 0 to below 100");
}

std::uint64_t count_from(const std::string &text, const char *what, std::uint64_t least)
{
    char *end = nullptr;
    errno = 0;
    // strtoull accepts signs and leading blanks, so the digit scan below refuses "-5" and " 5".
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
        value < least || value > (1ull << 40))
        throw Error(fmt::format("{} \"{}\" is not a whole number from {} to {}", what, text, least, 1ull << 40));
    return value;
}

} // namespace sweep
