// The unwind ranges of a real ELF file, the benchmark's own program, held
// against its symbol table: a function's range is its symbol's.
#include "sweep/run/unwind_ranges.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <gelf.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// start is the symbol's st_value and size its length in bytes, so the function's last byte is at
// start + size - 1.
struct Symbol {
    std::uint64_t start = 0, size = 0;
};

// The first function in the file's .symtab whose (mangled) name holds
// part, by libelf's symbols.
std::optional<Symbol> symbol_named(const std::string &path, const std::string &part)
{
    std::optional<Symbol> found;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return found;
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    // The break below leaves only the inner loop; !found is what ends this one after a match.
    for (Elf_Scn *section = nullptr; elf && !found && (section = elf_nextscn(elf, section)) != nullptr;) {
        GElf_Shdr header;
        // A zero sh_entsize would divide by zero in the entry count below. A stripped file has no
        // SHT_SYMTAB section, so the result stays empty.
        if (!gelf_getshdr(section, &header) || header.sh_type != SHT_SYMTAB || header.sh_entsize == 0)
            continue;
        Elf_Data *data = elf_getdata(section, nullptr);
        for (std::size_t i = 0; data && i < header.sh_size / header.sh_entsize; ++i) {
            GElf_Sym symbol;
            if (!gelf_getsym(data, static_cast<int>(i), &symbol) || GELF_ST_TYPE(symbol.st_info) != STT_FUNC)
                continue;
            // A symbol table's sh_link is the index of the string table that holds its names.
            const char *text = elf_strptr(elf, header.sh_link, symbol.st_name);
            // A symbol of size 0 has no last byte to look up, so it is passed over even when its
            // name matches.
            if (text && std::string(text).find(part) != std::string::npos && symbol.st_size > 0) {
                found = Symbol{symbol.st_value, symbol.st_size};
                break;
            }
        }
    }
    if (elf)
        elf_end(elf);
    close(fd);
    return found;
}

TEST(UnwindRanges, AnAddressIsHeldByItsFunctionsRange)
{
    const std::string program = BENCHMARK_EXECUTABLE;
    std::optional<Symbol> advance = symbol_named(program, "advance_frame");
    ASSERT_TRUE(advance) << "the benchmark has no symbol advance_frame";
    // One object answers all the cases, so the misses are asked of it after the hits on the same
    // program.
    sweep::UnwindRanges ranges;
    struct Case {
        const char *what;
        std::string path;
        std::uint64_t address;
        bool held;
    };
    // With a start of 0x1000 and a size of 0x40, the addresses held are 0x1000, 0x1020 and 0x103f.
    const Case cases[] = {
        {"its entry", program, advance->start, true},
        {"its middle", program, advance->start + advance->size / 2, true},
        {"its last byte", program, advance->start + advance->size - 1, true},
        {"the ELF header", program, 0, false},
        {"a file that is no ELF file", SPRITE_IMAGE, 0x10, false},
        {"no file", "/nonexistent/libnothing.so", advance->start, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<sweep::AddressRange> range = ranges.holding(c.path, c.address);
        // This has to stop the test on a mismatch, since the lines below dereference range.
        ASSERT_EQ(range.has_value(), c.held);
        if (c.held) {
            EXPECT_EQ(range->start, advance->start);
            // end is exclusive, one past the function's last byte.
            EXPECT_EQ(range->end, advance->start + advance->size);
        }
    }
    // The address is padded to 16 hex digits: eleven zeros, then b5750.
    EXPECT_EQ(sweep::unnamed_function_name(0xb5750), "0x00000000000b5750");
}

} // namespace
