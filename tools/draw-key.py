#!/usr/bin/env python3
"""Draws the program's icon, a yellow key.

The icons live in app/resources/. From the project folder, the window's own
icon, a 32x32 PNG with a 16-colour palette:
    python3 tools/draw-key.py app/resources/skorvalin.png
The desktop's icons are the same key in smooth outline, at any size, and as SVG:
    python3 tools/draw-key.py --size 48 app/resources/skorvalin-48.png
    python3 tools/draw-key.py --svg app/resources/skorvalin.svg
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


# The same key in continuous coordinates of the 32-unit grid, for the larger
# sizes and the SVG: the bow is a ring, the shaft and the teeth are rectangles,
# and an outline one unit wide runs around them.
BOW_CENTRE, BOW_INNER, BOW_OUTER = (10.0, 16.0), 2.8, 8.0
SHAFT = (16.0, 14.0, 30.0, 18.0)  # left, top, right, bottom
TEETH = ((21.0, 18.0, 24.0, 23.0), (26.0, 18.0, 29.0, 23.0))
OUTLINE_WIDTH = 1.0
SUBSAMPLES = 4  # per pixel and axis, for smooth edges


def rect_distance(x, y, rect):
    left, top, right, bottom = rect
    dx = max(left - x, 0.0, x - right)
    dy = max(top - y, 0.0, y - bottom)
    return math.hypot(dx, dy)


def shape_colour(x, y):
    """Colour of one point of the 32-unit grid, or None outside the key and its outline."""
    d = math.hypot(x - BOW_CENTRE[0], y - BOW_CENTRE[1])
    if BOW_INNER <= d <= BOW_OUTER:
        # Light from the upper left, as in the small icon.
        shade = (x - BOW_CENTRE[0]) + (y - BOW_CENTRE[1])
        return PALETTE[HIGHLIGHT if shade < -6 else LIGHT if shade < -2 else BODY if shade < 3 else MID]
    blade = [SHAFT, *TEETH]
    if any(rect_distance(x, y, rect) == 0.0 for rect in blade):
        if y < 15.0:
            return PALETTE[LIGHT]
        if y < 17.5:
            return PALETTE[BODY]
        return PALETTE[DARK] if y >= 22.0 else PALETTE[MID]
    ring = max(BOW_INNER - d, d - BOW_OUTER)
    nearest = min([ring] + [rect_distance(x, y, rect) for rect in blade])
    return PALETTE[OUTLINE] if nearest <= OUTLINE_WIDTH else None


def smooth_pixels(size):
    """RGBA rows of the key at `size` pixels, each pixel the average of its subsamples."""
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            red = green = blue = alpha = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = shape_colour((px + (sx + 0.5) / SUBSAMPLES) * scale,
                                          (py + (sy + 0.5) / SUBSAMPLES) * scale)
                    if colour:
                        red, green, blue, alpha = red + colour[0], green + colour[1], blue + colour[2], alpha + 1
            if alpha:
                row += bytes((red // alpha, green // alpha, blue // alpha, 255 * alpha // SUBSAMPLES ** 2))
            else:
                row += bytes(4)
        rows.append(row)
    return rows


def write_smooth_png(path, size):
    raw = b"".join(b"\x00" + bytes(row) for row in smooth_pixels(size))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def rgb(index):
    return "#%02x%02x%02x" % PALETTE[index]


def write_svg(path):
    cx, cy = BOW_CENTRE
    ring = (f"M {cx - BOW_OUTER} {cy} a {BOW_OUTER} {BOW_OUTER} 0 1 0 {2 * BOW_OUTER} 0 "
            f"a {BOW_OUTER} {BOW_OUTER} 0 1 0 {-2 * BOW_OUTER} 0 Z "
            f"M {cx - BOW_INNER} {cy} a {BOW_INNER} {BOW_INNER} 0 1 0 {2 * BOW_INNER} 0 "
            f"a {BOW_INNER} {BOW_INNER} 0 1 0 {-2 * BOW_INNER} 0 Z")
    rects = "".join(
        f'<rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}"/>'
        for left, top, right, bottom in [SHAFT, *TEETH])
    shapes = f'<path d="{ring}" fill-rule="evenodd"/>{rects}'
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <title>Skorvalin</title>
  <defs>
    <linearGradient id="bow" gradientUnits="userSpaceOnUse" x1="4" y1="10" x2="16" y2="22">
      <stop offset="0" stop-color="{rgb(HIGHLIGHT)}"/>
      <stop offset="0.35" stop-color="{rgb(LIGHT)}"/>
      <stop offset="0.6" stop-color="{rgb(BODY)}"/>
      <stop offset="1" stop-color="{rgb(MID)}"/>
    </linearGradient>
    <linearGradient id="blade" gradientUnits="userSpaceOnUse" x1="0" y1="14" x2="0" y2="23">
      <stop offset="0" stop-color="{rgb(LIGHT)}"/>
      <stop offset="0.2" stop-color="{rgb(BODY)}"/>
      <stop offset="0.45" stop-color="{rgb(MID)}"/>
      <stop offset="1" stop-color="{rgb(DARK)}"/>
    </linearGradient>
  </defs>
  <!-- The outline first, twice as wide as it shows, so that the fill covers its inner half. -->
  <g fill="{rgb(OUTLINE)}" stroke="{rgb(OUTLINE)}" stroke-width="{2 * OUTLINE_WIDTH}" stroke-linejoin="round">{shapes}</g>
  <path d="{ring}" fill-rule="evenodd" fill="url(#bow)"/>
  <g fill="url(#blade)">{rects}</g>
</svg>
"""
    with open(path, "w", encoding="utf-8") as out:
        out.write(svg)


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
    arguments = sys.argv[1:]
    if arguments[:1] == ["--size"]:
        write_smooth_png(arguments[2], int(arguments[1]))
    elif arguments[:1] == ["--svg"]:
        write_svg(arguments[1])
    else:
        main(arguments[0] if arguments else "skorvalin.png")
