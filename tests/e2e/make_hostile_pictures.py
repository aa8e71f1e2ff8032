#!/usr/bin/env python3
"""Writes the pictures of the hostile-picture end-to-end test into a folder:
  bomb.png   a PNG header declaring 22000 x 22000 with a few rows of data (1.4 GB decoded)
  bomb.jpg   a JPEG header declaring 16000 x 16000, cut after the scan starts (~300 bytes)
  small.png  320 x 240, left half red, right half blue
  big.png    SIDE x SIDE solid blue, a large picture within the default limit
Usage: make_hostile_pictures.py <folder> <side of big.png> <small JPEG to patch>
"""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows):
    """An RGB PNG; rows yields the raw bytes of each row with its filter byte."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    packer = zlib.compressobj(6)
    data = b"".join(packer.compress(row) for row in rows) + packer.flush()
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def main():
    folder, side, small_jpeg = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    # A bomb: the header promises 22000 rows, the data holds four.
    bomb_row = b"\x00" + b"\x00" * (22000 * 3)
    open(f"{folder}/bomb.png", "wb").write(png(22000, 22000, [bomb_row] * 4))

    jpeg = bytearray(open(small_jpeg, "rb").read())
    sof = jpeg.index(b"\xff\xc0")
    jpeg[sof + 5:sof + 9] = struct.pack(">HH", 16000, 16000)
    sos = jpeg.index(b"\xff\xda", sof)
    length = struct.unpack(">H", jpeg[sos + 2:sos + 4])[0]
    open(f"{folder}/bomb.jpg", "wb").write(bytes(jpeg[:sos + 2 + length + 16]))

    red, blue = b"\xff\x00\x00", b"\x00\x00\xff"
    small_row = b"\x00" + red * 160 + blue * 160
    open(f"{folder}/small.png", "wb").write(png(320, 240, [small_row] * 240))
    big_row = b"\x00" + blue * side
    open(f"{folder}/big.png", "wb").write(png(side, side, (big_row for _ in range(side))))


main()
