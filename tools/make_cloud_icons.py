#!/usr/bin/env python3
"""Draws the two 32x32 tray icons of skv and writes them as .ico files.

goodcloud.ico: a white cloud with a blue-grey outline.
badcloud.ico:  a dark grey cloud with a red cross.

Standard library only: the ICO container and its 32-bit BMP image are
written byte by byte. Usage: make_cloud_icons.py <output folder>
"""
import math
import os
import struct
import sys

SIZE = 32
SAMPLES = 4  # supersampling per axis for smooth edges

# The cloud: a union of discs over a flat base.
DISCS = [(10.5, 19.0, 6.5), (17.5, 13.5, 8.5), (24.5, 18.5, 6.0)]
BASE = (6.0, 18.0, 27.5, 25.5)  # x0, y0, x1, y1
OUTLINE = 1.4  # width of the outline in pixels


def cloud_distance(x, y):
    """Signed distance-like value: negative inside the cloud."""
    d = min(math.hypot(x - cx, y - cy) - r for cx, cy, r in DISCS)
    x0, y0, x1, y1 = BASE
    # Rounded rectangle for the base (radius = half its height).
    r = (y1 - y0) / 2
    cx = min(max(x, x0 + r), x1 - r)
    cy = (y0 + y1) / 2
    d_base = math.hypot(x - cx, y - cy) - r
    return min(d, d_base)


def cross_distance(x, y, cx=21.0, cy=20.0, half=5.0, width=1.8):
    """Negative inside a diagonal cross centred at (cx, cy)."""
    u, v = x - cx, y - cy
    if max(abs(u), abs(v)) > half + width:
        return 1.0
    d1 = abs(u - v) / math.sqrt(2)
    d2 = abs(u + v) / math.sqrt(2)
    along = max(abs(u), abs(v)) - half
    return max(min(d1, d2) - width, along)


def render(fill, outline, mark=None):
    """Returns SIZE*SIZE RGBA tuples, top row first."""
    pixels = []
    for py in range(SIZE):
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    d = cloud_distance(x, y)
                    if d > 0:
                        continue
                    colour = fill if d < -OUTLINE else outline
                    if mark is not None:
                        c = cross_distance(x, y)
                        if c <= 0:
                            colour = mark
                    for i in range(3):
                        acc[i] += colour[i]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3] == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                               round(acc[2] / acc[3]), round(255 * acc[3] / n)))
    return pixels


def ico_bytes(pixels):
    xor = bytearray()
    for row in range(SIZE - 1, -1, -1):  # bottom-up
        for col in range(SIZE):
            r, g, b, a = pixels[row * SIZE + col]
            xor += bytes((b, g, r, a))
    mask = bytearray()
    row_bytes = ((SIZE + 31) // 32) * 4
    for row in range(SIZE - 1, -1, -1):
        bits = bytearray(row_bytes)
        for col in range(SIZE):
            if pixels[row * SIZE + col][3] == 0:
                bits[col // 8] |= 0x80 >> (col % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    icons = {
        'goodcloud.ico': render(fill=(255, 255, 255), outline=(74, 111, 165)),
        'badcloud.ico': render(fill=(80, 88, 98), outline=(36, 40, 46), mark=(224, 32, 32)),
    }
    for name, pixels in icons.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(ico_bytes(pixels))


if __name__ == '__main__':
    main()
