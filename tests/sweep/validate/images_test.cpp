// Comparing captures: identical images pass, a planted difference is found,
// counted and located, and the difference image marks exactly it; images
// written as PNG read back as the same pixels.
#include "sweep/validate/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include "sweep/error.h"

using namespace sweep;

namespace {

// A width x height image whose pixel (x, y) is (x, y, x + y).
RgbImage gradient(int width, int height)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    // Pixels are appended row by row, three bytes each, the layout set_pixel indexes. In a 40x30
    // image the largest value is 39 + 29 = 68, so no channel wraps.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rgb += std::string{static_cast<char>(x), static_cast<char>(y), static_cast<char>(x + y)};
    return image;
}

// Overwrites one pixel in place with no bounds check: x and y must lie inside the image, since x
// equal to the width would land on the next row.
void set_pixel(RgbImage *image, int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    // In a 40-wide image pixel (31, 4) starts at byte 3 * (4 * 40 + 31) = 573.
    size_t at = 3u * (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x));
    image->rgb[at] = static_cast<char>(r);
    image->rgb[at + 1] = static_cast<char>(g);
    image->rgb[at + 2] = static_cast<char>(b);
}

} // namespace

TEST(CompareImages, IdenticalImagesDifferNowhere)
{
    ImageDifference difference = compare_images(gradient(40, 30), gradient(40, 30));
    EXPECT_TRUE(difference.same_size);
    EXPECT_EQ(difference.differing_pixels, 0);
    EXPECT_EQ(difference.pixels, 1200);
    EXPECT_EQ(difference.largest_difference, 0);
    // With no differing pixel there is no region, which left reports as -1.
    EXPECT_EQ(difference.left, -1);
}

TEST(CompareImages, PlantedPixelsAreCountedMeasuredAndLocated)
{
    RgbImage expected = gradient(40, 30);
    RgbImage actual = expected;
    // The gradient holds (31, 4, 35) here, so only green changes, by one more than a slight
    // difference allows.
    set_pixel(&actual, 31, 4, 31, 4 + 9, 35); // green off by 9
    set_pixel(&actual, 2, 20, 2, 20, 22 - 3); // blue off by 3
    ImageDifference difference = compare_images(expected, actual);
    EXPECT_EQ(difference.differing_pixels, 2);
    EXPECT_EQ(difference.slight_pixels, 1) << "the blue one";
    EXPECT_EQ(difference.largest_difference, 9);
    // One region encloses both pixels, bounds included: left and bottom come from the pixel at (2,
    // 20), right and top from the one at (31, 4).
    EXPECT_EQ(difference.left, 2);
    EXPECT_EQ(difference.right, 31);
    EXPECT_EQ(difference.top, 4);
    EXPECT_EQ(difference.bottom, 20);

    RgbImage marked = difference_image(expected, actual);
    // Asserted because substr below throws if it starts past the end of a shorter image.
    ASSERT_EQ(marked.rgb.size(), expected.rgb.size());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            size_t at = 3u * (static_cast<size_t>(y) * 40 + static_cast<size_t>(x));
            // Every other pixel is expected at a quarter of its value, rounded down: (31, 5, 36)
            // becomes (7, 1, 9). The dimmed values stay at 17 or below, so none can pass for the
            // red mark.
            bool planted = (x == 31 && y == 4) || (x == 2 && y == 20);
            std::string pixel = marked.rgb.substr(at, 3);
            if (planted)
                EXPECT_EQ(pixel, std::string("\xff\x00\x00", 3)) << x << "," << y;
            else
                EXPECT_EQ(pixel, (std::string{static_cast<char>(x / 4), static_cast<char>(y / 4),
                                              static_cast<char>((x + y) / 4)}))
                    << x << "," << y;
        }
}

// Slightly is by at most 8 in every channel: one step of a 5-bit channel.
TEST(CompareImages, SlightDifferencesAreAtMostEightInEveryChannel)
{
    // Offsets from pixel (20, 20), which holds (20, 20, 40). Channels are judged separately: 8, 8,
    // -8 is slight although it adds up to 24, while 3, 0, 12 fails on blue alone.
    const struct {
        int red, green, blue;
        bool slight;
    } cases[] = {{8, 0, 0, true}, {9, 0, 0, false}, {8, 8, -8, true}, {0, 0, -9, false}, {3, 0, 12, false}};
    for (const auto &c : cases) {
        RgbImage expected = gradient(40, 30);
        RgbImage actual = expected;
        set_pixel(&actual, 20, 20, static_cast<unsigned char>(20 + c.red),
                  static_cast<unsigned char>(20 + c.green), static_cast<unsigned char>(40 + c.blue));
        ImageDifference difference = compare_images(expected, actual);
        EXPECT_EQ(difference.differing_pixels, 1);
        EXPECT_EQ(difference.slight_pixels, c.slight ? 1 : 0) << c.red << " " << c.green << " " << c.blue;
    }
}

TEST(CompareImages, ImagesOfOtherSizesDifferEverywhere)
{
    // Both images have 12 pixels and 36 bytes, so only width and height tell them apart.
    ImageDifference difference = compare_images(gradient(4, 3), gradient(3, 4));
    EXPECT_FALSE(difference.same_size);
    EXPECT_EQ(difference.differing_pixels, 12);
}

TEST(PpmFiles, RoundTripAndRefuseWhatIsNotOne)
{
    RgbImage image = gradient(5, 2);
    RgbImage read = parse_ppm(ppm_bytes(image), "a.ppm");
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.rgb, image.rgb);

    // Explicit lengths keep the zero bytes, at which a plain literal would end. The last case
    // needs six bytes for its two pixels and has three.
    for (const std::string &bytes :
         {std::string("P3\n1 1\n255\n0 0 0"), std::string("P6\n0 1\n255\n"),
          std::string("P6\n1 1\n65535\n\0\0\0\0\0\0", 18), std::string("P6\n2 1\n255\n\0\0\0", 14)}) {
        EXPECT_THROW(parse_ppm(bytes, "b.ppm"), Error) << bytes;
    }
}

// A capture written as PNG reads back through libpng as the same pixels;
// an image that is not whole is refused.
TEST(PngBytes, ReadBackAsTheSamePixels)
{
    // A row takes 111 bytes, no multiple of four, so rows padded to four bytes would not match.
    RgbImage image = gradient(37, 11);
    std::string png = png_bytes(image);
    png_image read = {};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size())) << read.message;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    read.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(read), '\0');
    // A row stride of 0 asks for tightly packed rows, as in RgbImage.
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr)) << read.message;
    EXPECT_EQ(read.width, 37u);
    EXPECT_EQ(read.height, 11u);
    EXPECT_EQ(pixels, image.rgb);

    RgbImage cut = image;
    cut.rgb.pop_back();
    EXPECT_THROW(png_bytes(cut), Error);
    EXPECT_THROW(png_bytes(RgbImage()), Error);
}
