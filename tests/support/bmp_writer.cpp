// Writes BMP files byte by byte, so that every header field can be made to
// lie: for valid sprites at any depth and for malformed ones alike.
#include "tests/support/bmp_writer.h"

#include <cstdlib>

// Serializes a BmpImage description into the bytes of a BMP file and builds ready-made images to
// start from. bmp_bytes emits the fields in file order through put32, which goes through put16, so
// numbers come out low byte first whatever the host's byte order. The two builders only fill in a
// BmpImage and leave its sizes and offsets at 0, so a test can change a field before handing the
// image to bmp_bytes.
static void put16(std::string &out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

static void put32(std::string &out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::string bmp_bytes(const BmpImage &image)
{
    // Both headers count at their real written size, whatever header_size declares. Three masks
    // give 66 bytes, and a 16-byte palette then puts the pixels at offset 82.
    uint32_t headers = 14 + 40 + 4 * static_cast<uint32_t>(image.masks.size());
    uint32_t offset = headers + static_cast<uint32_t>(image.palette.size());
    uint32_t total = offset + static_cast<uint32_t>(image.pixels.size());

    std::string out = image.magic;
    put32(out, image.file_size ? image.file_size : total);
    put32(out, 0);
    put32(out, image.data_offset ? image.data_offset : offset);
    put32(out, image.header_size);
    put32(out, static_cast<uint32_t>(image.width));
    put32(out, static_cast<uint32_t>(image.height));
    put16(out, image.planes);
    put16(out, image.bits_per_pixel);
    put32(out, image.compression);
    put32(out, image.image_size ? image.image_size : static_cast<uint32_t>(image.pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, image.colours_used);
    put32(out, image.colours_important);
    for (uint32_t mask : image.masks)
        put32(out, mask);
    out.append(image.palette.begin(), image.palette.end());
    out.append(image.pixels.begin(), image.pixels.end());
    return out;
}

int bmp_row_bytes(int width, int bits_per_pixel)
{
    // Rounds the row's bits up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 units, 12 bytes.
    return (width * bits_per_pixel + 31) / 32 * 4;
}

BmpImage palettized_bmp(int width, int height, int bits_per_pixel, int colours)
{
    BmpImage image;
    image.width = width;
    image.height = height;
    image.bits_per_pixel = static_cast<uint16_t>(bits_per_pixel);
    image.colours_used = static_cast<uint32_t>(colours);
    for (int i = 0; i < colours; ++i) {
        image.palette.push_back(static_cast<uint8_t>(40 * i));
        image.palette.push_back(static_cast<uint8_t>(255 - 7 * i));
        image.palette.push_back(static_cast<uint8_t>(90 + 13 * i));
        image.palette.push_back(0);
    }
    int row_bytes = bmp_row_bytes(width, bits_per_pixel);
    // Needs a depth of at most 8; a greater one would give 0 here and a division by zero below.
    int per_byte = 8 / bits_per_pixel;
    for (int y = 0; y < std::abs(height); ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(row_bytes), 0);
        for (int x = 0; x < width; ++x) {
            int index = (x + y) % colours;
            // The leftmost pixel takes the highest bits: at depth 4, x = 0 shifts by 4 and x = 1
            // by 0.
            int shift = 8 - bits_per_pixel * (x % per_byte + 1);
            // The index is not masked, so colours must fit the depth, or bits would spill into the
            // neighbouring pixel.
            row[static_cast<size_t>(x / per_byte)] |= static_cast<uint8_t>(index << shift);
        }
        image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    }
    return image;
}

BmpImage true_colour_bmp(int width, int height, int bits_per_pixel)
{
    BmpImage image;
    image.width = width;
    image.height = height;
    image.bits_per_pixel = static_cast<uint16_t>(bits_per_pixel);
    int row_bytes = bmp_row_bytes(width, bits_per_pixel);
    int pixel_bytes = bits_per_pixel / 8;
    for (int y = 0; y < std::abs(height); ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(row_bytes), 0);
        for (int x = 0; x < width; ++x) {
            // Pixel (1, 0) gives 37 * 0x010203 = 0x254a6f, stored as 6f 4a 25; depth 16 keeps just
            // 6f 4a.
            uint32_t value = static_cast<uint32_t>((x * 37 + y * 11) * 0x010203);
            for (int b = 0; b < pixel_bytes; ++b)
                row[static_cast<size_t>(x * pixel_bytes + b)] = static_cast<uint8_t>(value >> (8 * b));
        }
        image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    }
    return image;
}
