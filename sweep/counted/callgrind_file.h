// Reading a callgrind output file: its events, totals and, per function,
// its own (self) and inclusive costs with the object it lives in, and the
// calls between functions.
#ifndef SPRITEBENCH_SWEEP_CALLGRIND_FILE_H
#define SPRITEBENCH_SWEEP_CALLGRIND_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sweep {

struct FunctionCosts {
    std::string function;
    std::string object;                   // the executable or library, as callgrind names it
    std::vector<std::uint64_t> self;      // one per event
    std::vector<std::uint64_t> inclusive; // self and everything it called
};

// The calls from one function to another, summed over the call sites.
struct CallCosts {
    std::size_t caller = 0; // its index in CallgrindFile::functions
    std::string function;   // the called function
    std::string object;     // the called function's executable or library
    std::uint64_t calls = 0;
    std::vector<std::uint64_t> inclusive; // of the calls, one per event
};

struct CallgrindFile {
    std::vector<std::string> events;   // "Ir", "Dr", ...
    std::vector<std::uint64_t> totals; // the summary line (what callgrind_annotate calls the program's totals)
    std::string trigger;               // what made the dump: "Client Request: NAME", "Program termination"
    std::string command;
    int thread = 0; // counted apart (--separate-threads), from 1 for the main thread; 0: all together
    std::vector<std::string> cache_descriptions; // "I1 cache: 32768 B, 64 B, 8-way associative", ...
    std::vector<FunctionCosts> functions;
    std::vector<CallCosts> calls; // in the order first seen
};

// Parses the text of one dump (the format of callgrind 3.x, with or
// without name compression); throws Error naming `name` when it is not one.
CallgrindFile parse_callgrind_file(const std::string &text, const std::string &name);

// Reads and parses the file at path; throws Error as read_file does.
CallgrindFile read_callgrind_file(const std::string &path);

// The largest callgrind file read.
constexpr std::size_t largest_callgrind_bytes = 512u << 20;

/*
 * The text of a dump taken mid-run as it is kept. Callgrind writes each
 * call still open at the dump (main down to the frame that made it) as
 * "calls=0", which callgrind_annotate reads as the caller's own cost, so
 * that main and the loader show all of it; as "calls=1" both readers see
 * the cost where it was spent. A comment at the top says so.
 */
std::string with_open_calls_counted(const std::string &text);

// The value of an event by its name, 0 when the file has no such event.
std::uint64_t event_value(const std::vector<std::string> &events, const std::vector<std::uint64_t> &values,
                          const std::string &event);

} // namespace sweep

#endif
