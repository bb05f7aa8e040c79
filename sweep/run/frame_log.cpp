// Decoding the probe's frame-time file: a fixed header and LEB128 intervals.
#include "sweep/run/frame_log.h"

#include <cstring>

#include "probe/frame_log_format.h"
#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// Bytes are taken from the highest down, each shifting the earlier ones up: 0x01 0x02 gives
// 0x0201, or 513. The unsigned cast prevents sign extension. The caller must make sure that offset
// + size lies within the bytes.
std::uint64_t little_endian(const std::string &bytes, size_t offset, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

[[noreturn]] void malformed(const std::string &name, const std::string &what)
{
    throw Error(name + ": not a frame-time file of the probe (" + what + ")");
}

} // namespace

FrameLog parse_frame_log(const std::string &bytes, const std::string &name)
{
    // The length is tested first, because the reads at fixed offsets below have no bounds checks
    // of their own.
    if (bytes.size() < SBFRAMES_HEADER_SIZE || bytes.compare(0, 8, SBFRAMES_MAGIC) != 0)
        malformed(name, "no header");
    if (little_endian(bytes, 8, 4) != SBFRAMES_VERSION)
        malformed(name, "format version " + std::to_string(little_endian(bytes, 8, 4)));
    // The intervals start where the file says its header ends, so a longer header is skipped over.
    // The upper bound keeps the subtraction from the file's size below from wrapping around.
    std::uint64_t header_size = little_endian(bytes, 12, 4);
    if (header_size < SBFRAMES_HEADER_SIZE || header_size > bytes.size())
        malformed(name, "header size " + std::to_string(header_size));

    FrameLog log;
    log.frames = little_endian(bytes, 16, 8);
    std::uint64_t stored = little_endian(bytes, 24, 8);
    log.first_end_ns = little_endian(bytes, 32, 8);
    log.last_end_ns = little_endian(bytes, 40, 8);
    // Each interval takes one byte at least, so a count beyond the bytes
    // left is refused before anything is reserved for it.
    if (stored > bytes.size() - header_size || (stored > 0 && stored >= log.frames))
        malformed(name, "more intervals than the file or its frames hold");

    log.intervals_ns.reserve(static_cast<size_t>(stored));
    size_t at = static_cast<size_t>(header_size);
    while (log.intervals_ns.size() < stored) {
        std::uint64_t value = 0;
        int shift = 0;
        // Each byte adds seven bits, lowest first, and its top bit says that another follows: 0xAC
        // 0x02 gives 44 + (2 << 7) = 300.
        for (;;) {
            if (at == bytes.size())
                malformed(name, "cut short");
            unsigned char byte = static_cast<unsigned char>(bytes[at++]);
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            shift += 7;
            if (!(byte & 0x80))
                break;
            // After four bytes shift is 28 and a fifth is still allowed; after the fifth it is 35,
            // so a sixth is refused.
            if (shift > 28)
                malformed(name, "an interval longer than 32 bits");
        }
        // Five bytes can carry 35 bits, so the length limit alone does not keep the value within
        // 32.
        if (value > UINT32_MAX)
            malformed(name, "an interval longer than 32 bits");
        log.intervals_ns.push_back(static_cast<std::uint32_t>(value));
    }
    if (at != bytes.size())
        malformed(name, "bytes after the last interval");
    return log;
}

FrameLog read_frame_log(const std::string &path)
{
    return parse_frame_log(read_file(path, largest_frame_log_bytes), path);
}

double frame_log_rate(const FrameLog &log)
{
    if (log.frames < 3)
        throw Error("the probe saw " + std::to_string(log.frames) +
                    " frame end(s), and a rate is timed from the second to a later one (the first interval holds "
                    "the start-up)");
    if (log.intervals_ns.empty())
        throw Error("the probe kept no frame intervals");
    std::uint64_t span = log.last_end_ns - log.first_end_ns;
    // The first comparison matters because the unsigned subtraction above wraps when the last end
    // precedes the first.
    if (log.last_end_ns <= log.first_end_ns || span <= log.intervals_ns.front())
        throw Error("the probe's clock did not move from the second frame's end to the last");
    // N frame ends bound N - 1 intervals, and dropping the first leaves N - 2. Five frames over
    // 100 ms with a first interval of 40 ms give 3 / 0.06 s = 50 frames per second. Using the end
    // stamps keeps this right when the stored intervals were cut.
    return static_cast<double>(log.frames - 2) * 1e9 / static_cast<double>(span - log.intervals_ns.front());
}

} // namespace sweep
