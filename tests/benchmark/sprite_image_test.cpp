// Hostile and valid sprite images through load_sprite_image on the dummy
// driver: rejected the way an unloadable image is, or loaded and drawable.
#include <ostream>
#include <string>

#include <sys/stat.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/bmp_writer.h"
#include "tests/support/fixtures.h"
#include "benchmark/frame_step.h"
#include "benchmark/sprite_field.h"

namespace {

struct ImageCase {
    const char *name;
    std::string bytes;
    bool loads;
};

void PrintTo(const ImageCase &c, std::ostream *os)
{
    *os << c.name;
}

class SpriteImage : public testing::TestWithParam<ImageCase> {};

// Loads the image on a screen of each depth; a loaded sprite is drawn for a
// few frames on a screen a little larger than it.
TEST_P(SpriteImage, LoadsAndDrawsOrIsRejected)
{
    const ImageCase &c = GetParam();
    TempDir dir;
    write_file(dir.file("icon.bmp"), c.bytes);
    for (int bits_per_pixel : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits_per_pixel);
        DummyScreen video(16, 16, bits_per_pixel);
        LoadOutcome load = load_capturing(dir.file("icon.bmp"));
        if (!c.loads) {
            EXPECT_EQ(load.result, -1);
            EXPECT_EQ(load.message.rfind("Couldn't load " + dir.file("icon.bmp") + ": ", 0), 0u) << load.message;
            continue;
        }
        ASSERT_EQ(load.result, 0) << load.message;
        SDL_Surface *screen = SDL_SetVideoMode(sprite_field.sprite->w + 5, sprite_field.sprite->h + 3,
                                               bits_per_pixel, SDL_SWSURFACE);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(create_sprite_field(screen, 4), 0);
        for (int frame = 0; frame < 3; ++frame)
            advance_frame(screen, 0);
        free_sprite_field();
    }
}

BmpImage with(BmpImage image, void (*change)(BmpImage &))
{
    change(image);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Valid, SpriteImage,
    testing::Values(ImageCase{"mono", bmp_bytes(palettized_bmp(9, 3, 1, 2)), true},
                    ImageCase{"nibbles", bmp_bytes(palettized_bmp(7, 4, 4, 16)), true},
                    ImageCase{"indexed", bmp_bytes(palettized_bmp(9, 5, 8, 256)), true},
                    ImageCase{"indexed_top_down", bmp_bytes(palettized_bmp(6, -5, 8, 16)), true},
                    ImageCase{"true_colour_24", bmp_bytes(true_colour_bmp(3, 3, 24)), true},
                    ImageCase{"true_colour_32", bmp_bytes(true_colour_bmp(4, 2, 32)), true}),
    [](const testing::TestParamInfo<ImageCase> &test) { return std::string(test.param.name); });

std::string first_bytes(const BmpImage &image, size_t size)
{
    std::string bytes = bmp_bytes(image);
    bytes.resize(size);
    return bytes;
}

// An OS/2-header image of 2835 x -30383 pixels at 544 bits per pixel, as
// the sprite image fuzz target found it: classic SDL loaded it and crashed
// converting it to the display format.
const char os2_depth_544[] =
    "BMJ\0\1\0\0\0\0\0\x0c\0\0\0\x0c\0\0\0\x13\x0bQ\x89R\0 \x02\xf7\0\0\0\0\xab\xff\xf7\0Z\xaa\0\0"
    "\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86\x86"
    "\x86\x86\x86\x86\x86\x86\x86\x86\0\0\0\0\0";

// Rows of 15635 pixels at 32 bits, 35153 of them, in a file of 40 bytes, as
// the fuzz target found it: classic SDL failed a calloc of a negative size,
// sdl12-compat built a sprite of that size out of nothing.
const char os2_rows_past_end[] =
    "BMJ\0\1\0\0\0\0\0\x0c\0\0\0\x0c\0\0\0\x13=Q\x89R\0 \0\0\0\0\0\0U\0\xf7\x86\0\0\0\4\0";

std::string without_last_bytes(const BmpImage &image, size_t count)
{
    std::string bytes = bmp_bytes(image);
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Files that end inside their headers made classic SDL decide on
// uninitialised fields, and depths no BMP has, or a height of INT_MIN, made
// it build surfaces it then read outside of; all are refused before SDL
// sees them.
INSTANTIATE_TEST_SUITE_P(
    Hostile, SpriteImage,
    testing::Values(
        ImageCase{"empty_file", "", false},
        ImageCase{"ends_in_file_header", first_bytes(palettized_bmp(4, 4, 8, 4), 14), false},
        ImageCase{"ends_in_info_header", first_bytes(palettized_bmp(4, 4, 8, 4), 30), false},
        ImageCase{"ends_just_before_palette", first_bytes(palettized_bmp(4, 4, 8, 4), 53), false},
        ImageCase{"os2_header_depth_544", std::string(os2_depth_544, sizeof os2_depth_544 - 1), false},
        ImageCase{"depth_544",
                  bmp_bytes(with(true_colour_bmp(40, 4, 32), [](BmpImage &i) { i.bits_per_pixel = 544; })), false},
        ImageCase{"depth_65535",
                  bmp_bytes(with(true_colour_bmp(4, 4, 32), [](BmpImage &i) { i.bits_per_pixel = 65535; })),
                  false},
        ImageCase{"height_int_min",
                  bmp_bytes(with(palettized_bmp(8, 8, 8, 4), [](BmpImage &i) { i.height = INT32_MIN; })), false},
        ImageCase{"declares_header_past_end",
                  bmp_bytes(with(palettized_bmp(4, 4, 8, 4), [](BmpImage &i) { i.header_size = 0xffffffff; })),
                  false},
        ImageCase{"bad_magic", bmp_bytes(with(palettized_bmp(4, 4, 8, 4), [](BmpImage &i) { i.magic = "MB"; })),
                  false},
        ImageCase{"os2_rows_past_end", std::string(os2_rows_past_end, sizeof os2_rows_past_end - 1), false},
        ImageCase{"last_row_missing", without_last_bytes(true_colour_bmp(5, 4, 24), 16), false}),
    [](const testing::TestParamInfo<ImageCase> &test) { return std::string(test.param.name); });

struct DefectCase {
    const char *name;
    std::string bytes;
    const char *defect; // nullptr: left to SDL's loader
};

void PrintTo(const DefectCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImageDefect : public testing::TestWithParam<DefectCase> {};

// Exactly which images the pixel-data check refuses, and which it leaves to
// SDL: only declared rows that cannot fit count, not a missing last padding.
TEST_P(ImageDefect, RefusesOnlyRowsThatCannotFit)
{
    const DefectCase &c = GetParam();
    TempDir dir;
    write_file(dir.file("icon.bmp"), c.bytes);
    const char *defect = sprite_image_defect(dir.file("icon.bmp").c_str());
    if (c.defect) {
        ASSERT_NE(defect, nullptr);
        EXPECT_STREQ(defect, c.defect);
    } else {
        EXPECT_EQ(defect, nullptr) << defect;
    }
}

const char *rows_truncated = "BMP pixel data is truncated";

INSTANTIATE_TEST_SUITE_P(
    Table, ImageDefect,
    testing::Values(
        DefectCase{"whole_image", bmp_bytes(true_colour_bmp(5, 4, 24)), nullptr},
        DefectCase{"os2_rows_past_end", std::string(os2_rows_past_end, sizeof os2_rows_past_end - 1),
                   rows_truncated},
        // 5 pixels of 24 bits: 15 bytes and one of padding per row.
        DefectCase{"last_padding_missing", without_last_bytes(true_colour_bmp(5, 4, 24), 1), nullptr},
        DefectCase{"last_pixel_byte_missing", without_last_bytes(true_colour_bmp(5, 4, 24), 2), rows_truncated},
        DefectCase{"top_down_row_missing", without_last_bytes(palettized_bmp(8, -4, 8, 4), 8), rows_truncated},
        DefectCase{"bit_fields_row_missing",
                   without_last_bytes(with(true_colour_bmp(4, 4, 16),
                                           [](BmpImage &i) {
                                               i.compression = 3;
                                               i.masks = {0xf800, 0x07e0, 0x001f};
                                           }),
                                      8),
                   rows_truncated},
        DefectCase{"data_offset_past_end",
                   bmp_bytes(with(palettized_bmp(4, 4, 8, 4), [](BmpImage &i) { i.data_offset = 5000; })),
                   rows_truncated},
        DefectCase{"rle8_left_to_sdl",
                   without_last_bytes(with(palettized_bmp(64, 64, 8, 4), [](BmpImage &i) { i.compression = 1; }),
                                      4000),
                   nullptr},
        DefectCase{"width_0_left_to_sdl",
                   bmp_bytes(with(palettized_bmp(4, 4, 8, 4), [](BmpImage &i) { i.width = 0; })), nullptr}),
    [](const testing::TestParamInfo<DefectCase> &test) { return std::string(test.param.name); });

// A FIFO would hold the run in open until a writer came; a directory or a
// device is no image either. Neither is opened for SDL to read.
TEST(ImageDefect, OnlyARegularFileIsRead)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("directory.bmp").c_str(), 0755), 0);
    for (std::string path : {dir.file("fifo.bmp"), dir.file("directory.bmp"), std::string("/dev/zero")}) {
        const char *defect = sprite_image_defect(path.c_str());
        ASSERT_NE(defect, nullptr) << path;
        EXPECT_STREQ(defect, "not a regular file") << path;
    }
    EXPECT_EQ(sprite_image_defect(dir.file("missing.bmp").c_str()), nullptr) << "left to SDL's own message";
}

// The sprites the build draws: the ball at 16, 32, 64 and 128 pixels, each
// square, palettized with the one palette, keyed at the corner, the body in
// the middle, and the ball covering the same share of the square.
TEST(DrawnSprites, EverySizeIsTheSameBall)
{
    for (int size : {16, 32, 64, 128}) {
        std::string path = std::string(SPRITE_IMAGE_DIR) +
                           (size == 32 ? "/icon.bmp" : "/icon-" + std::to_string(size) + ".bmp");
        SDL_Surface *image = SDL_LoadBMP(path.c_str());
        ASSERT_NE(image, nullptr) << path << ": " << SDL_GetError();
        EXPECT_EQ(image->w, size) << path;
        EXPECT_EQ(image->h, size) << path;
        ASSERT_EQ(image->format->BitsPerPixel, 8) << path;
        const SDL_Color *colours = image->format->palette->colors;
        const Uint8 *pixels = static_cast<const Uint8 *>(image->pixels);
        auto at = [&](int x, int y) { return colours[pixels[y * image->pitch + x]]; };
        SDL_Color corner = at(0, 0), middle = at(size / 2 - 1, size / 2 - 1);
        EXPECT_EQ(corner.r, 255);
        EXPECT_EQ(corner.g, 0);
        EXPECT_EQ(corner.b, 255);
        EXPECT_EQ(middle.r, 255);
        EXPECT_EQ(middle.g, 204);
        EXPECT_EQ(middle.b, 0);
        int keyed = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                keyed += pixels[y * image->pitch + x] == pixels[0] ? 1 : 0;
        // A ball of radius 14/32 leaves 1 - pi (14/32)^2 = 0.399 of the square.
        EXPECT_NEAR(static_cast<double>(keyed) / (size * size), 0.399, 0.03) << path;
        SDL_FreeSurface(image);
    }
}

} // namespace
