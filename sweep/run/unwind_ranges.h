// The function ranges of a library's unwind table (.eh_frame), read with
// libdw: where perf finds no symbol for an address, the range holding it
// names the function, as callgrind names a function without a symbol.
#ifndef SPRITEBENCH_SWEEP_UNWIND_RANGES_H
#define SPRITEBENCH_SWEEP_UNWIND_RANGES_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sweep {

// [start, end) of a function's code, in its file's addresses.
struct AddressRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

/*
 * Reads each ELF file's table once, at its first question, and keeps its
 * ranges until the object ends. A file that cannot be read, or has no
 * unwind table, answers none.
 */
class UnwindRanges {
public:
    UnwindRanges();
    ~UnwindRanges();
    UnwindRanges(const UnwindRanges &) = delete;
    UnwindRanges &operator=(const UnwindRanges &) = delete;

    // The range of the unwind table's entry that holds address, if any.
    std::optional<AddressRange> holding(const std::string &path, std::uint64_t address);

private:
    struct File;
    std::map<std::string, std::unique_ptr<File>> files_;
};

/*
 * The name callgrind gives a function without a symbol: "0x" and the
 * address it was entered at in 16 hex digits ("0x00000000000b5750").
 */
std::string unnamed_function_name(std::uint64_t start);

} // namespace sweep

#endif
