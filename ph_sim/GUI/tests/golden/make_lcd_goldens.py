#!/usr/bin/env python3
"""Writes the two LCD goldens of the window test from the display formulas.

The test picture, 128 x 128 pixels of 12-bit RGB 4:4:4 (4 bits a component):
rows 0 to 63 are eight colour bars of 16 columns (white, yellow, cyan, green,
magenta, red, blue, black); rows 64 to 127 are four 16-row ramps (red, green,
blue, grey) of 16 steps of 8 columns, step x // 8.

lcd_picture_12bit.png: the picture as the window shows a 12-bit frame at
light level 1.0: each component times 17, then times 0.7 (truncated).

lcd_picture_12bit_lit.png: the same at light level 2.0 (the light on): each
component times 17.

lcd_picture_8bit.png: the picture after the colour LCD simulation's render
(the top 3 bits of red and green and the top 2 of blue, as RRRGGGBB) as the
window shows an 8-bit frame at light level 1.0: red = RRR * 8160 // 224,
green = (GGG * 4) * 2040 // 224, blue = BB * 16320 // 192, then times 0.7.

Run once; check the images by eye; commit them.
"""
import os
import struct
import zlib

BARS = [0xFFF, 0xFF0, 0x0FF, 0x0F0, 0xF0F, 0xF00, 0x00F, 0x000]
RAMP_SHIFTS = [(8,), (4,), (0,), (8, 4, 0)]


def picture(x, y):
    if y < 64:
        return BARS[x // 16]
    step = x // 8
    value = 0
    for shift in RAMP_SHIFTS[(y - 64) // 16]:
        value |= step << shift
    return value


def dim(v):
    return int(v * 0.7)


def colour_12bit(p):
    return tuple(dim(((p >> s) & 0xF) * 17) for s in (8, 4, 0))


def colour_12bit_lit(p):
    return tuple(((p >> s) & 0xF) * 17 for s in (8, 4, 0))


def colour_8bit(p):
    r, g, b = (p >> 8) & 0xF, (p >> 4) & 0xF, p & 0xF
    index = (r >> 1) << 5 | (g >> 1) << 2 | (b >> 2)
    red = ((index >> 5) & 7) * 8160 // 224
    green = ((index >> 2) & 7) * 4 * 2040 // 224
    blue = (index & 3) * 16320 // 192
    return dim(red), dim(green), dim(blue)


def write_png(path, width, height, pixel):
    rows = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "lcd_picture_12bit.png"), 128, 128, lambda x, y: colour_12bit(picture(x, y)))
    write_png(os.path.join(here, "lcd_picture_12bit_lit.png"), 128, 128,
              lambda x, y: colour_12bit_lit(picture(x, y)))
    write_png(os.path.join(here, "lcd_picture_8bit.png"), 128, 128, lambda x, y: colour_8bit(picture(x, y)))


if __name__ == "__main__":
    main()
