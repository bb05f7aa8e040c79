// Checks of option values that several subcommands share: an option that
// must name something, a percentage, a count.
#ifndef SPRITEBENCH_SWEEP_COMMANDS_OPTION_VALUES_H
#define SPRITEBENCH_SWEEP_COMMANDS_OPTION_VALUES_H

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace sweep {

// For options whose "" would read as not given at all (--json "" writing
// nothing, --cpus "" pinning nothing, -o "" naming a directory itself).
extern const CLI::Validator not_empty;

// Throws Error unless 0 <= percent < 100.
void check_percent(double percent, const char *what);

// A count of at least `least`, at most 2^40; throws Error naming `what`.
std::uint64_t count_from(const std::string &text, const char *what, std::uint64_t least);

} // namespace sweep

#endif
