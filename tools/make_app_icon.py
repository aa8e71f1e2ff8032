#!/usr/bin/env python3
"""Draws Skyvane's application icon for the desktop menu (hicolor theme).

A white cloud, the tray's good cloud, on a rounded square of sky blue. Writes
skyvane.svg and skyvane-<n>.png for each size; the cloud is the same union of
discs over a flat base as in make_cloud_icons.py. Standard library only.
Usage: make_app_icon.py <output folder>
"""
import os
import struct
import sys
import zlib

from make_cloud_icons import BASE, DISCS, OUTLINE, cloud_distance

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SKY = (58, 123, 213)
EDGE = (74, 111, 165)
WHITE = (255, 255, 255)
CORNER = 6.0  # corner radius of the square, in the 32-unit design grid
SAMPLES = 4


def square_distance(x, y):
    """Negative inside the rounded square that fills the 32-unit grid."""
    cx = min(max(x, CORNER), 32 - CORNER)
    cy = min(max(y, CORNER), 32 - CORNER)
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - CORNER


def render(size):
    rows = []
    scale = 32.0 / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    if square_distance(x, y) > 0:
                        continue
                    d = cloud_distance(x, y)
                    colour = SKY if d > 0 else (WHITE if d < -OUTLINE else EDGE)
                    for i in range(3):
                        acc[i] += colour[i]
                    acc[3] += 1
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(255 * acc[3] / SAMPLES ** 2)))
        rows.append(bytes(row))
    return rows


def png_bytes(size, rows):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    raw = b''.join(b'\x00' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def svg_text():
    def rgb(c):
        return '#%02x%02x%02x' % c
    x0, y0, x1, y1 = BASE
    r = (y1 - y0) / 2
    shapes = ''.join('<circle cx="%g" cy="%g" r="%g"/>' % d for d in DISCS)
    shapes += '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (x0, y0, x1 - x0, y1 - y0, r)
    # The outline is the union drawn in the edge colour, the fill the union
    # shrunk by the outline's width drawn on top.
    inner = ''.join('<circle cx="%g" cy="%g" r="%g"/>' % (cx, cy, rad - OUTLINE)
                    for cx, cy, rad in DISCS)
    inner += '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (
        x0 + OUTLINE, y0 + OUTLINE, x1 - x0 - 2 * OUTLINE, y1 - y0 - 2 * OUTLINE, r - OUTLINE)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 32 32">\n'
            '  <title>Skyvane</title>\n'
            '  <rect width="32" height="32" rx="%g" fill="%s"/>\n'
            '  <g fill="%s">%s</g>\n'
            '  <g fill="%s">%s</g>\n'
            '</svg>\n') % (CORNER, rgb(SKY), rgb(EDGE), shapes, rgb(WHITE), inner)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, 'skyvane.svg'), 'w') as f:
        f.write(svg_text())
    for size in SIZES:
        with open(os.path.join(out, 'skyvane-%d.png' % size), 'wb') as f:
            f.write(png_bytes(size, render(size)))


if __name__ == '__main__':
    main()
