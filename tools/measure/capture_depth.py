#!/usr/bin/env python3
# What two captures of one frame differ in: for each, the distinct values of
# each channel (32/64/32 is a 16-bit screen, 256 a deeper one); then, per
# channel, how far the pixels differ, and how many still differ once both
# are reduced to a 16-bit (5-6-5) screen's values (the reference rounded, as
# the probe widened it; the other rounded, or cut to its high bits as a blit
# to a 16-bit surface does), and where those left lie.
# Usage: capture_depth.py REFERENCE.ppm OTHER.ppm
import sys


def read_ppm(path):
    data = open(path, 'rb').read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def reduced(value, bits):
    largest = (1 << bits) - 1
    return (value * largest + 127) // 255


# An 8-bit value put on a 16-bit screen the way a blit does: its high bits.
def truncated(value, bits):
    return value >> (8 - bits)


def main():
    (w1, h1, a), (w2, h2, b) = read_ppm(sys.argv[1]), read_ppm(sys.argv[2])
    if (w1, h1) != (w2, h2):
        print(f'sizes differ: {w1}x{h1} against {w2}x{h2}')
        return
    for name, pixels in (('reference', a), ('other', b)):
        counts = [len(set(pixels[c::3])) for c in range(3)]
        print(f'{name}: distinct values r/g/b {counts[0]}/{counts[1]}/{counts[2]}')
    pixels = w1 * h1
    differing = sum(1 for i in range(pixels) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])
    bits = (5, 6, 5)
    at_16 = sum(1 for i in range(pixels)
                if any(reduced(a[3 * i + c], bits[c]) != reduced(b[3 * i + c], bits[c]) for c in range(3)))
    truncating = sum(1 for i in range(pixels)
                     if any(reduced(a[3 * i + c], bits[c]) != truncated(b[3 * i + c], bits[c]) for c in range(3)))
    print(f'pixels {pixels}, differing {differing}, still differing at 5-6-5: {at_16} with both rounded, '
          f'{truncating} with the other\'s high bits')
    cut = [i for i in range(pixels)
           if any(reduced(a[3 * i + c], bits[c]) != truncated(b[3 * i + c], bits[c]) for c in range(3))]
    if cut:
        xs = [i % w1 for i in cut]
        ys = [i // w1 for i in cut]
        print(f'  those with the high bits lie in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}')
    for c, channel in enumerate('rgb'):
        spread = {}
        for i in range(pixels):
            d = b[3 * i + c] - a[3 * i + c]
            if d:
                spread[d] = spread.get(d, 0) + 1
        top = sorted(spread.items(), key=lambda item: -item[1])[:6]
        print(f'  {channel}: other minus reference, commonest: ' + ', '.join(f'{d:+d} x{n}' for d, n in top))


main()
