// What spritebench-sweep's own --help says: the options and subcommands that
// the man page and the bash completion must name.
#ifndef SPRITEBENCH_TESTS_PACKAGING_SWEEP_HELP_H
#define SPRITEBENCH_TESTS_PACKAGING_SWEEP_HELP_H

#include <set>
#include <string>
#include <vector>

// The built sweep's help text, for the subcommand named in words (none for
// the sweep itself).
std::string sweep_help(const std::vector<std::string> &words);

// Every option spelling of the "Options:" section ("-d", "--depths", ...).
std::set<std::string> help_options(const std::string &help);

// The names of the "Subcommands:" section.
std::set<std::string> help_subcommands(const std::string &help);

// "a b c" for messages.
std::string joined(const std::set<std::string> &words);

#endif
