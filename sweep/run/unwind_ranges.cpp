// Unwind ranges of ELF files by libdw's call frame information.
#include "sweep/run/unwind_ranges.h"

#include <cstdlib>

#include <elfutils/libdw.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <libelf.h>
#include <unistd.h>

namespace sweep {

struct UnwindRanges::File {
    int fd = -1;
    Elf *elf = nullptr;
    Dwarf_CFI *cfi = nullptr;

    explicit File(const std::string &path)
    {
        if (elf_version(EV_CURRENT) == EV_NONE)
            return;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
        if (elf)
            cfi = dwarf_getcfi_elf(elf);
    }
    ~File()
    {
        if (cfi)
            dwarf_cfi_end(cfi);
        if (elf)
            elf_end(elf);
        if (fd >= 0)
            ::close(fd);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
};

UnwindRanges::UnwindRanges() = default;
UnwindRanges::~UnwindRanges() = default;

std::optional<AddressRange> UnwindRanges::holding(const std::string &path, std::uint64_t address)
{
    std::unique_ptr<File> &file = files_[path];
    if (!file)
        file = std::make_unique<File>(path);
    if (!file->cfi)
        return std::nullopt;
    Dwarf_Frame *frame = nullptr;
    if (dwarf_cfi_addrframe(file->cfi, address, &frame) != 0 || !frame)
        return std::nullopt;
    Dwarf_Addr start = 0, end = 0;
    bool signal_frame = false;
    int found = dwarf_frame_info(frame, &start, &end, &signal_frame);
    std::free(frame);
    if (found < 0 || address < start || address >= end)
        return std::nullopt;
    return AddressRange{start, end};
}

std::string unnamed_function_name(std::uint64_t start)
{
    return fmt::format("0x{:016x}", start);
}

} // namespace sweep
