#!/usr/bin/env python3
"""Draws the program's icon, a yellow key, as a 32x32 PNG with a 16-colour palette.

Run it again after changing the drawing: python3 draw-key.py skorvalin.png
"""
import math
import struct
import sys
import zlib

SIZE = 32
# Palette index 0 is transparent; the rest shade the key from outline to highlight.
PALETTE = [
    (0, 0, 0), (40, 28, 0), (96, 70, 0), (150, 110, 0), (200, 150, 0),
    (235, 190, 20), (250, 215, 40), (255, 232, 90), (255, 245, 170), (255, 255, 230),
    (70, 70, 70), (120, 120, 120), (170, 170, 170), (210, 210, 210), (240, 240, 240), (255, 255, 255),
]
OUTLINE, DARK, MID, BODY, LIGHT, HIGHLIGHT = 1, 3, 4, 5, 7, 8


def key_pixel(x, y):
    """Palette index of one pixel: a ring bow on the left, a shaft with two teeth to the right."""
    cx, cy = 9.5, 15.5
    d = math.hypot(x - cx, y - cy)
    in_bow = d <= 7.5 and d >= 3.0
    in_shaft = 16 <= x <= 29 and 14 <= y <= 17
    in_teeth = (21 <= x <= 23 or 26 <= x <= 28) and 18 <= y <= 22
    if not (in_bow or in_shaft or in_teeth):
        near = any(
            key_inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
        )
        return OUTLINE if near else 0
    # Light from the upper left.
    if in_bow:
        shade = (x - cx) + (y - cy)
        return HIGHLIGHT if shade < -6 else LIGHT if shade < -2 else BODY if shade < 3 else MID
    if y == 14:
        return LIGHT
    if y >= 17:
        return MID if not in_teeth or y < 22 else DARK
    return BODY


def key_inside(x, y):
    cx, cy = 9.5, 15.5
    d = math.hypot(x - cx, y - cy)
    return (3.0 <= d <= 7.5) or (16 <= x <= 29 and 14 <= y <= 17) or (
        (21 <= x <= 23 or 26 <= x <= 28) and 18 <= y <= 22)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main(path):
    # Pack two 4-bit pixels per byte.
    packed = bytearray()
    for y in range(SIZE):
        packed.append(0)
        line = [key_pixel(x, y) for x in range(SIZE)]
        for x in range(0, SIZE, 2):
            packed.append(line[x] << 4 | line[x + 1])
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"tRNS", b"\x00")
    png += chunk(b"IDAT", zlib.compress(bytes(packed), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "skorvalin.png")
