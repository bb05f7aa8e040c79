// Writes BMP files byte by byte, so that every header field can be made to
// lie: for valid sprites at any depth and for malformed ones alike.
#ifndef SPRITEBENCH_TEST_BMP_WRITER_H
#define SPRITEBENCH_TEST_BMP_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

// The fields of a BMP file with a 40-byte (Windows 3) information header.
// Sizes and offsets left at 0 are computed from what is written; set them
// to make them lie.
struct BmpImage {
    std::string magic = "BM";
    uint32_t file_size = 0;   // 0: the real size
    uint32_t data_offset = 0; // 0: just after the header, masks and palette
    uint32_t header_size = 40;
    int32_t width = 0;
    int32_t height = 0; // negative: rows from the top down
    uint16_t planes = 1;
    uint16_t bits_per_pixel = 8;
    uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t image_size = 0;   // 0: the real size of the pixel data
    uint32_t colours_used = 0; // as declared, whatever the palette holds
    uint32_t colours_important = 0;
    std::vector<uint32_t> masks;  // written after the header (bit fields)
    std::vector<uint8_t> palette; // raw bytes, 4 per entry: blue, green, red, 0
    std::vector<uint8_t> pixels;  // raw rows as they go in the file
};

std::string bmp_bytes(const BmpImage &image);

// Bytes of one pixel row of width pixels at the depth, padded to 4 bytes.
int bmp_row_bytes(int width, int bits_per_pixel);

// A valid palettized image (depth 1, 4 or 8) with colours palette entries;
// pixel (x, y) in file order has index (x + y) % colours, so every index
// in use is declared.
BmpImage palettized_bmp(int width, int height, int bits_per_pixel, int colours);

// A valid true-colour image (depth 16, 24 or 32) with a gradient.
BmpImage true_colour_bmp(int width, int height, int bits_per_pixel);

#endif
