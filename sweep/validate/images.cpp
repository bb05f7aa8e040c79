// Reading, writing, comparing and marking RGB captures.
#include "sweep/validate/images.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <png.h>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// The largest capture read: a 16384 x 16384 screen.
constexpr std::size_t largest_image_bytes = 3u * 16384u * 16384u + 64u;

// The next header number after whitespace; -1 when there is none.
long header_number(const std::string &bytes, size_t *at)
{
    // The cast matters because std::isspace is undefined for negative values, which a plain char
    // can hold. A # comment is not skipped, so a header with one yields -1 and is refused.
    while (*at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[*at])))
        ++*at;
    size_t start = *at;
    long value = 0;
    // The bound stops the value from overflowing: 12345678 is read as 1234567, which parse_ppm
    // refuses anyway as too large.
    while (*at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[*at])) && value < 1000000)
        value = value * 10 + (bytes[(*at)++] - '0');
    return *at == start ? -1 : value;
}

// Raises *largest to the biggest channel difference and never lowers it, so callers set it to 0
// for each pixel. All three channels are visited even after one differs, because a later one may
// be further off.
bool pixel_differs(const RgbImage &a, const RgbImage &b, size_t pixel, int *largest)
{
    bool differs = false;
    for (size_t channel = 0; channel < 3; ++channel) {
        // Compared as unsigned bytes: 0 against 255 must give 255, where signed chars would give
        // 1.
        int difference = std::abs(static_cast<unsigned char>(a.rgb[3 * pixel + channel]) -
                                  static_cast<unsigned char>(b.rgb[3 * pixel + channel]));
        if (difference > 0) {
            differs = true;
            *largest = std::max(*largest, difference);
        }
    }
    return differs;
}

} // namespace

RgbImage parse_ppm(const std::string &bytes, const std::string &name)
{
    if (bytes.compare(0, 2, "P6") != 0)
        throw Error(name + ": not a binary PPM image");
    size_t at = 2;
    RgbImage image;
    // The three calls must stay in this order, as each moves at past the number it read.
    long width = header_number(bytes, &at);
    long height = header_number(bytes, &at);
    long maximum = header_number(bytes, &at);
    // The at check comes before bytes[at] is read, and it also guarantees that the subtraction
    // below cannot wrap.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || maximum != 255 || at >= bytes.size() ||
        !std::isspace(static_cast<unsigned char>(bytes[at])))
        throw Error(name + ": not a PPM image of 1 to 16384 pixels a side and 8 bits a channel");
    // Exactly one whitespace byte ends the header. Skipping more would eat pixels whose value
    // happens to be 10 or 32.
    ++at;
    size_t size = 3u * static_cast<size_t>(width) * static_cast<size_t>(height);
    // Both a truncated file and trailing bytes are refused; a 2x2 image takes exactly 12. The
    // comparison and marking code indexes rgb by width and height without checking, so it relies
    // on this.
    if (bytes.size() - at != size)
        throw Error(name + ": " + std::to_string(bytes.size() - at) + " bytes of pixels where " +
                    std::to_string(width) + "x" + std::to_string(height) + " takes " + std::to_string(size));
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb = bytes.substr(at);
    return image;
}

RgbImage read_ppm(const std::string &path)
{
    return parse_ppm(read_file(path, largest_image_bytes), path);
}

std::string ppm_bytes(const RgbImage &image)
{
    // A single newline follows 255, as parse_ppm expects. The length of rgb is not checked here.
    return "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n" + image.rgb;
}

std::string png_bytes(const RgbImage &image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // libpng is given a pointer without a length and reads height rows of width pixels, so a short
    // rgb would be read past its end.
    bool whole = image.width > 0 && image.height > 0 &&
                 image.rgb.size() == 3u * static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    png_alloc_size_t size = 0;
    // The first call sizes the file, the second writes it.
    if (whole && png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr)) {
        std::string bytes(size, '\0');
        if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
            // The second call sets size to the bytes it wrote.
            bytes.resize(size);
            return bytes;
        }
    }
    // For an image that is not whole, libpng was not called and its flag is still zero, which
    // selects the fallback text.
    std::string reason = png.warning_or_error ? png.message : "not a whole image";
    png_image_free(&png);
    throw Error("cannot write a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " image as PNG: " + reason);
}

ImageDifference compare_images(const RgbImage &expected, const RgbImage &actual)
{
    ImageDifference difference;
    difference.pixels = static_cast<long>(expected.width) * expected.height;
    // Pixels cannot be paired between different sizes, so the result counts them all as differing
    // by the maximum and leaves the rectangle at -1.
    if (expected.width != actual.width || expected.height != actual.height) {
        difference.same_size = false;
        difference.differing_pixels = difference.pixels;
        difference.largest_difference = 255;
        return difference;
    }
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(expected.width) + static_cast<size_t>(x);
            // Reset for each pixel, or one strong difference would keep later faint ones from
            // counting as slight.
            int largest = 0;
            if (!pixel_differs(expected, actual, pixel, &largest))
                continue;
            difference.largest_difference = std::max(difference.largest_difference, largest);
            // Channel differences of 8, 3 and 0 are slight; a single 9 is not.
            if (largest <= slight_difference)
                ++difference.slight_pixels;
            // The first differing pixel replaces the -1 corners, which would otherwise win every
            // std::min.
            if (difference.differing_pixels++ == 0) {
                difference.left = difference.right = x;
                difference.top = difference.bottom = y;
            }
            difference.left = std::min(difference.left, x);
            difference.right = std::max(difference.right, x);
            // Rows are scanned downwards, so top stays at the first hit and bottom is the current
            // row. Hits at (5, 2) and (3, 4) give left 3, top 2, right 5, bottom 4.
            difference.bottom = y;
        }
    return difference;
}

RgbImage difference_image(const RgbImage &expected, const RgbImage &actual)
{
    RgbImage marked = expected;
    bool same_size = expected.width == actual.width && expected.height == actual.height;
    size_t pixels = static_cast<size_t>(expected.width) * static_cast<size_t>(expected.height);
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        int largest = 0;
        // same_size is tested first so that a smaller actual is not indexed with the expected
        // image's pixel numbers.
        if (!same_size || pixel_differs(expected, actual, pixel, &largest)) {
            marked.rgb[3 * pixel] = static_cast<char>(255);
            marked.rgb[3 * pixel + 1] = 0;
            marked.rgb[3 * pixel + 2] = 0;
        } else {
            // Divided as unsigned: 200 becomes 50, while as a signed char it would be -56 and end
            // up bright.
            for (size_t channel = 0; channel < 3; ++channel)
                marked.rgb[3 * pixel + channel] = static_cast<char>(
                    static_cast<unsigned char>(expected.rgb[3 * pixel + channel]) / 4);
        }
    }
    return marked;
}

} // namespace sweep
