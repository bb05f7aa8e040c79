// Writes the fuzz targets' seed corpora: valid sprite images at several
// depths with and without palettes, raw command lines and option vectors.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

// Writes one file per seed into the split, options and sprite_image directories under the given
// root, which must already exist because fopen creates none. Three tables pair file names with
// contents: images are described as BmpImage values and serialized by bmp_bytes, command lines are
// stored as they stand, and option vectors pass through joined. A failed write does not stop the
// run but shows in the exit status.
static bool save(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

// Option vectors go in as their arguments separated by zero bytes.
static std::string joined(const std::vector<std::string> &arguments)
{
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Separators go only between arguments; the options target also ends an argument at the
        // end of its input, so a trailing zero byte would add an empty one.
        if (i > 0)
            out.push_back('\0');
        out += arguments[i];
    }
    return out;
}

static std::vector<std::pair<std::string, std::string>> image_seeds()
{
    // The negative height marks rows stored from the top down.
    BmpImage top_down = palettized_bmp(6, -5, 8, 16);
    BmpImage bit_fields = true_colour_bmp(5, 4, 16);
    bit_fields.compression = 3;
    // Red, green and blue masks for 5, 6 and 5 bits.
    bit_fields.masks = {0xf800, 0x07e0, 0x001f};
    BmpImage rle = palettized_bmp(4, 2, 8, 4);
    rle.compression = 1;
    // Run-length pairs: four pixels of index 1, end of line, two of index 2, two of index 3, end
    // of bitmap, which fills the 4x2 image.
    rle.pixels = {4, 1, 0, 0, 2, 2, 2, 3, 0, 1};
    return {
        {"mono_8x3", bmp_bytes(palettized_bmp(8, 3, 1, 2))},
        {"nibbles_7x4", bmp_bytes(palettized_bmp(7, 4, 4, 16))},
        {"indexed_9x5", bmp_bytes(palettized_bmp(9, 5, 8, 256))},
        {"indexed_few_colours_4x4", bmp_bytes(palettized_bmp(4, 4, 8, 5))},
        {"indexed_top_down_6x5", bmp_bytes(top_down)},
        {"true_colour_16_5x4", bmp_bytes(true_colour_bmp(5, 4, 16))},
        {"bit_fields_16_5x4", bmp_bytes(bit_fields)},
        {"true_colour_24_3x3", bmp_bytes(true_colour_bmp(3, 3, 24))},
        {"true_colour_32_4x2", bmp_bytes(true_colour_bmp(4, 2, 32))},
        {"rle8_4x2", bmp_bytes(rle)},
    };
}

static std::vector<std::pair<std::string, std::string>> split_seeds()
{
    return {
        {"plain", "prog a b"},
        {"quoted_program", "\"C:\\My Dir\\prog.exe\" -bpp 16"},
        {"quote_in_word", "a\"b c"},
        {"after_closing_quote", "\"a b\"c d"},
        {"unclosed_quote", "\"a b"},
        {"empty_quoted", "a \"\" b"},
        {"trailing_quote", "prog \""},
        {"whitespace", " \t\n\v\f\r"},
        {"high_bytes", "prog \xe9t\xe9 \xff"},
    };
}

static std::vector<std::pair<std::string, std::vector<std::string>>> option_seeds()
{
    // Scanned from the right, "huge_numbers" saturates first the sprite count and then the width,
    // while "value_option_last" is refused because its "-width" has no value after it.
    return {
        {"size_and_depth", {"-width", "800", "-height", "600", "-bpp", "16"}},
        {"flags", {"-hw", "-flip", "-fullscreen", "-hw"}},
        {"fast_after_width", {"-fast", "-width", "800"}},
        {"count", {"12abc"}},
        {"value_is_option", {"-width", "-hw"}},
        {"value_option_last", {"100", "-width"}},
        {"huge_numbers", {"-width", "99999999999", "99999999999"}},
        {"unknown", {"-5"}},
    };
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY (holding split/, options/ and sprite_image/)\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    bool ok = true;
    // save stands before ok in the condition, so the remaining seeds are still written after a
    // failure.
    for (const auto &seed : image_seeds())
        ok = save(root + "/sprite_image/" + seed.first + ".bmp", seed.second) && ok;
    for (const auto &seed : split_seeds())
        ok = save(root + "/split/" + seed.first, seed.second) && ok;
    for (const auto &seed : option_seeds())
        ok = save(root + "/options/" + seed.first, joined(seed.second)) && ok;
    if (!ok)
        fprintf(stderr, "%s: cannot write the seeds under %s\n", argv[0], root.c_str());
    return ok ? 0 : 1;
}
