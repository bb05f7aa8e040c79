// Unwind ranges of ELF files: the frame description entries of .eh_frame,
// walked with libdw's dwarf_next_cfi, each entry's range decoded by the
// pointer encoding its CIE's augmentation names.
#include "sweep/run/unwind_ranges.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <elfutils/libdw.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gelf.h>
#include <unistd.h>

namespace sweep {

namespace {

// Pointer encodings of .eh_frame (the LSB's DW_EH_PE_*).
constexpr std::uint8_t encoding_omit = 0xff;
// The low four bits choose a value's format and the next three what it is relative to: 0x1b splits
// into 0x0b (sdata4) and 0x10 (pc_relative).
constexpr std::uint8_t format_mask = 0x0f, application_mask = 0x70;
constexpr std::uint8_t absolute = 0x00, uleb128 = 0x01, udata2 = 0x02, udata4 = 0x03, udata8 = 0x04,
                       sleb128 = 0x09, sdata2 = 0x0a, sdata4 = 0x0b, sdata8 = 0x0c;
constexpr std::uint8_t pc_relative = 0x10;

// Little- or big-endian as the file is, of size bytes.
std::uint64_t read_unsigned(const std::uint8_t *at, int size, bool big_endian)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<std::uint64_t>(at[big_endian ? size - 1 - i : i]) << (8 * i);
    return value;
}

/*
 * Reads a value of the encoding's format at *at, moving *at past it; false
 * for a format it does not know or that runs past end. pc-relative values
 * are made absolute with address, the field's own address.
 */
bool read_encoded(std::uint8_t encoding, const std::uint8_t **at, const std::uint8_t *end, bool big_endian,
                  std::uint64_t address, bool apply, std::uint64_t *value)
{
    int size = 0;
    bool is_signed = false;
    switch (encoding & format_mask) {
    case absolute:
    case udata8:
    case sdata8:
        size = 8;
        break;
    case udata4:
        size = 4;
        break;
    case sdata4:
        size = 4;
        is_signed = true;
        break;
    case udata2:
        size = 2;
        break;
    case sdata2:
        size = 2;
        is_signed = true;
        break;
    case uleb128:
    case sleb128: {
        std::uint64_t result = 0;
        int shift = 0;
        std::uint8_t byte = 0x80;
        // Seven bits a byte, lowest first, until a byte without the top bit. The shift bound stops
        // after ten bytes, and running out of input leaves the top bit set, which the next test
        // refuses.
        while (*at < end && (byte & 0x80) && shift < 64) {
            byte = *(*at)++;
            result |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            shift += 7;
        }
        if (byte & 0x80)
            return false;
        // A negative number has bit 6 of its last byte set, and the bits above are filled with
        // ones: the single byte 0x7f gives 0x7f with shift 7, which becomes -1.
        if ((encoding & format_mask) == sleb128 && shift < 64 && (byte & 0x40))
            result |= ~std::uint64_t{0} << shift;
        *value = result;
        break;
    }
    default:
        return false;
    }
    if (size > 0) {
        if (end - *at < size)
            return false;
        *value = read_unsigned(*at, size, big_endian);
        // Sign-extends a short value so that adding the address wraps correctly: the four-byte
        // 0xffffefe0 becomes -0x1020. Eight-byte values need none.
        if (is_signed && size < 8 && (*value >> (8 * size - 1)) & 1)
            *value |= ~std::uint64_t{0} << (8 * size);
        *at += size;
    }
    if (apply && (encoding & application_mask) == pc_relative)
        *value += address;
    else if (apply && (encoding & application_mask) != 0)
        return false; // relative to text, data or a function: not in a library's own .eh_frame
    return true;
}

// The encoding of the FDEs' addresses that a CIE's augmentation gives.
std::uint8_t fde_encoding(const Dwarf_CIE &cie, bool big_endian)
{
    const char *augmentation = cie.augmentation;
    // Without the leading 'z' there is no augmentation data to read, so addresses count as
    // absolute eight-byte values.
    if (!augmentation || augmentation[0] != 'z' || !cie.augmentation_data)
        return absolute;
    const std::uint8_t *at = cie.augmentation_data, *end = at + cie.augmentation_data_size;
    // The letters after 'z' tell the order of the data, so what precedes 'R' must be stepped over.
    // For "zPLR" with the bytes 9b, four of pointer, 1b, 1b: P takes five, L one, and R returns
    // 0x1b.
    for (const char *letter = augmentation + 1; *letter && at < end; ++letter) {
        switch (*letter) {
        case 'R':
            return *at;
        case 'L':
            ++at;
            break;
        case 'P': {
            // The pointer is decoded just to learn its length, hence no address is applied. If
            // that fails, the place of the 'R' byte is unknown and the CIE's FDEs are left out.
            std::uint8_t personality = *at++;
            std::uint64_t ignored = 0;
            if (!read_encoded(personality, &at, end, big_endian, 0, false, &ignored))
                return encoding_omit;
            break;
        }
        default:
            break; // 'S', 'B', 'G' carry no data
        }
    }
    return absolute;
}

// The FDEs' ranges of the file's .eh_frame, sorted by start; none without one.
std::vector<AddressRange> read_ranges(Elf *elf)
{
    std::vector<AddressRange> ranges;
    std::size_t names = 0;
    const char *ident = elf_getident(elf, nullptr);
    if (!ident || elf_getshdrstrndx(elf, &names) != 0)
        return ranges;
    bool big_endian = ident[EI_DATA] == ELFDATA2MSB;
    Elf_Scn *section = nullptr;
    GElf_Shdr header{};
    while ((section = elf_nextscn(elf, section)) != nullptr) {
        const char *name = gelf_getshdr(section, &header) ? elf_strptr(elf, names, header.sh_name) : nullptr;
        // A NOBITS section has a header but no bytes in the file. When the loop ends without a
        // match, section is null and the result is empty.
        if (name && std::strcmp(name, ".eh_frame") == 0 && header.sh_type != SHT_NOBITS)
            break;
    }
    Elf_Data *data = section ? elf_rawdata(section, nullptr) : nullptr;
    if (!data || !data->d_buf)
        return ranges;
    const auto *base = static_cast<const std::uint8_t *>(data->d_buf);
    std::vector<std::pair<Dwarf_Off, std::uint8_t>> encodings; // CIE offset, its FDEs' encoding
    Dwarf_Off offset = 0, next = 0;
    Dwarf_CFI_Entry entry;
    // A nonzero result is the end of the section or an error; both end the walk and keep the
    // ranges found so far.
    while (dwarf_next_cfi(reinterpret_cast<const unsigned char *>(ident), data, true, offset, &next, &entry) ==
           0) {
        if (dwarf_cfi_cie_p(&entry)) {
            encodings.push_back({offset, fde_encoding(entry.cie, big_endian)});
        } else {
            // An FDE names its CIE by section offset, so it is matched with the CIEs the walk has
            // already passed; one with no match is skipped.
            auto cie = std::find_if(encodings.begin(), encodings.end(),
                                    [&](const auto &known) { return known.first == entry.fde.CIE_pointer; });
            const std::uint8_t *at = entry.fde.start;
            std::uint64_t start = 0, length = 0;
            // With the section at 0x2000 and the field at offset 0x20, a stored -0x1020 gives
            // 0x2020 - 0x1020 = 0x1000. The length follows in the same format but is a plain
            // count, so no address is added; 0x40 makes the range [0x1000, 0x1040).
            if (cie != encodings.end() && cie->second != encoding_omit &&
                read_encoded(cie->second, &at, entry.fde.end, big_endian,
                             header.sh_addr + static_cast<std::uint64_t>(at - base), true, &start) &&
                read_encoded(cie->second & format_mask, &at, entry.fde.end, big_endian, 0, false, &length) &&
                length > 0)
                ranges.push_back({start, start + length});
        }
        offset = next;
    }
    // holding searches by halves and needs this order.
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange &a, const AddressRange &b) { return a.start < b.start; });
    return ranges;
}

} // namespace

struct UnwindRanges::File {
    std::vector<AddressRange> ranges; // sorted by start

    explicit File(const std::string &path)
    {
        // libelf wants its version settled before elf_begin. Each failure here leaves ranges
        // empty, which holding answers with nothing.
        if (elf_version(EV_CURRENT) == EV_NONE)
            return;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (Elf *elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr)) {
            ranges = read_ranges(elf);
            // The ranges are plain numbers copied out of the section, so they outlive the mapping
            // released here.
            elf_end(elf);
        }
        ::close(fd);
    }
};

// Defined here, where File is complete, because the map's unique_ptr must be able to delete it.
UnwindRanges::UnwindRanges() = default;
UnwindRanges::~UnwindRanges() = default;

std::optional<AddressRange> UnwindRanges::holding(const std::string &path, std::uint64_t address)
{
    // A new path gets a null entry, filled just below. A file that failed to read keeps its empty
    // File and is not tried again.
    std::unique_ptr<File> &file = files_[path];
    if (!file)
        file = std::make_unique<File>(path);
    const std::vector<AddressRange> &ranges = file->ranges;
    // Finds the first range that starts after address; the one before it is the sole candidate.
    // With [0x1000, 0x1040) and [0x1080, 0x10c0), 0x1020 is in the first, while 0x1040 and 0x1050
    // are in none.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), address,
                                  [](std::uint64_t value, const AddressRange &range) {
                                      return value < range.start;
                                  });
    if (after == ranges.begin() || address >= std::prev(after)->end)
        return std::nullopt;
    return *std::prev(after);
}

std::string unnamed_function_name(std::uint64_t start)
{
    // The "0x" is literal text, so the width of 16 counts the digits alone.
    return fmt::format("0x{:016x}", start);
}

} // namespace sweep
