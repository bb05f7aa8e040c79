// Screen captures as RGB images: reading the probe's binary PPM files,
// comparing two captures pixel by pixel, marking where they differ, and
// writing them as PNG for a page.
#ifndef SPRITEBENCH_SWEEP_IMAGES_H
#define SPRITEBENCH_SWEEP_IMAGES_H

#include <string>

namespace sweep {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::string rgb; // width * height pixels of three bytes, rows top to bottom
};

// Throws Error naming `name` when the bytes are not a binary PPM of 8 bits
// a channel with exactly its pixels.
RgbImage parse_ppm(const std::string &bytes, const std::string &name);
RgbImage read_ppm(const std::string &path);
std::string ppm_bytes(const RgbImage &image);
// Throws Error when libpng cannot write it.
std::string png_bytes(const RgbImage &image);

// A pixel off by at most this much in every channel differs slightly: by
// no more than one step of a 5-bit channel, as two runtimes that round a
// colour apart on a 16-bit screen draw it.
constexpr int slight_difference = 8;

struct ImageDifference {
    bool same_size = true;
    long differing_pixels = 0;  // all of them when the sizes differ
    long slight_pixels = 0;     // of those, the ones that differ slightly
    long pixels = 0;            // of the first image
    int largest_difference = 0; // over the three channels, 0 to 255
    // The smallest rectangle holding every differing pixel; -1 when none.
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
};

ImageDifference compare_images(const RgbImage &expected, const RgbImage &actual);

/*
 * The expected image darkened to a quarter, with every pixel where actual
 * differs in pure red: the differences stand out and the scene stays
 * recognisable. Images of different sizes give the expected one all red.
 */
RgbImage difference_image(const RgbImage &expected, const RgbImage &actual);

} // namespace sweep

#endif
