#!/usr/bin/env python3
"""How two captures of one frame differ, beyond validate's own figures.

    tools/measure/capture_differences.py EXPECTED.ppm ACTUAL.ppm

Prints the number of distinct values of each channel in EXPECTED (32, 64,
32 for a 16-bit 565 screen), the share of pixels by their largest channel
difference (none, at most 8, at most 32, more), and the pixels that differ
by more than 32 with the rectangle they lie in and the first few of them
(where and what each capture holds there). validate-games.sh leaves the
captures in OUT/NAME/PROGRAM-dummy/RUNTIME/frame-N.ppm.
"""
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    if magic != b"P6" or depth != b"255":
        sys.exit(f"{path}: not a binary PPM of 8 bits a channel as the probe writes")
    width, height = map(int, size.split())
    return width, height, pixels


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    width, height, expected = read_ppm(sys.argv[1])
    other_width, other_height, actual = read_ppm(sys.argv[2])
    if (width, height) != (other_width, other_height):
        sys.exit(f"the sizes differ: {width}x{height} and {other_width}x{other_height}")
    print("distinct values (red, green, blue):", [len(set(expected[c::3])) for c in range(3)])
    bands = {"same": 0, "at most 8": 0, "at most 32": 0, "more than 32": 0}
    large = []
    for at in range(0, len(expected), 3):
        largest = max(abs(expected[at + c] - actual[at + c]) for c in range(3))
        band = ("same" if largest == 0 else "at most 8" if largest <= 8
                else "at most 32" if largest <= 32 else "more than 32")
        bands[band] += 1
        if largest > 32:
            pixel = at // 3
            large.append((pixel % width, pixel // width, tuple(expected[at:at + 3]), tuple(actual[at:at + 3])))
    pixels = width * height
    print("pixels by their largest channel difference:",
          ", ".join(f"{name} {count} ({100 * count / pixels:.2f} %)" for name, count in bands.items()))
    if large:
        xs = [p[0] for p in large]
        ys = [p[1] for p in large]
        print(f"more than 32: {len(large)} pixels within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; first:",
              large[:3])


main()
