#!/usr/bin/env python3
"""Writes one picture whose decoder would hold more than four bytes a pixel,
or that keeps a decoder busy, for the costly-picture end-to-end test and the
picture benchmark. All are one colour, so large ones stay small files.

Usage: make_costly_pictures.py <kind> <width> <height> <file> [colour | scans]
  colour is the picture's one colour as rrggbb (blue unless given).
  gif-restore   GIF whose one frame asks for "restore previous" disposal
  gif           the same GIF without it
  png16         16-bit RGBA PNG
  png-grey      8-bit grey PNG
  png-palette   8-bit palette PNG
  bmp-rle8      RLE8 bitmap of 64 bytes (its run data ends at once)
  jpeg-scans    grey progressive JPEG: one DC scan, then [scans] empty AC scans
"""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour_type, row, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    packer = zlib.compressobj(9)
    line = b"\x00" + row
    parts = [packer.compress(line) for _ in range(height)]
    data = b"".join(parts) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


def solid_lzw(pixels):
    """LZW codes (minimum code size 8) of `pixels` times colour 1, with the
    code widths a decoder reads them at."""
    out = bytearray()
    acc = 0
    nbits = 0

    def put(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    left = pixels
    while left > 0:
        width, nxt = 9, 258
        put(256, width)  # clear
        k = 0  # codes since the clear
        while left > 0 and nxt < 4096:
            run = 1 if k == 0 else k + 1
            if run > left:
                run = left
            code = 1 if run == 1 else 256 + run
            put(code, width)
            left -= run
            if k > 0:
                nxt += 1
                if nxt == (1 << width) and width < 12:
                    width += 1
            k += 1
    put(257, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(width, height, restore, rgb):
    head = b"GIF89a" + struct.pack("<HH", width, height) + b"\xf0\x00\x00"
    head += b"\x00\x00\x00" + rgb  # black, the colour
    head += b"\x21\xf9\x04" + bytes([(3 << 2) if restore else 0]) + b"\x00\x00\x00\x00"
    head += b"\x2c" + struct.pack("<HHHH", 0, 0, width, height) + b"\x00" + b"\x08"
    data = solid_lzw(width * height)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return head + blocks + b"\x00\x3b"


def bmp_rle8(width, height, rgb):
    # The colour is entry 0, what the empty run data leaves everywhere.
    palette = rgb[::-1] + b"\x00" + b"\x00\x00\x00\x00"  # blue, green, red, 0
    run_data = b"\x00\x01"  # end of bitmap
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(run_data), 2835, 2835, 2, 2)
    size = offset + len(run_data)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info + palette + run_data


def jpeg_scans(width, height, scans):
    """Grey, progressive: DC all zero, then `scans` AC scans of nothing but
    end-of-band runs, each a few hundred bytes for the whole picture."""
    def segment(marker, payload):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload

    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + b"\x01" * 64)  # quantisation table 0
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # DC table 0: one code "0" for category 0; AC table 1: the end-of-band
    # runs EOB0 to EOB14, 4-bit codes 0000 to 1110.
    out += segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += segment(0xC4, b"\x11" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))

    def bits_to_bytes(bits):
        bits += "1" * (-len(bits) % 8)
        data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        return data.replace(b"\xff", b"\xff\x00")

    dc = bits_to_bytes("0" * blocks)
    out += segment(0xDA, b"\x01\x01\x00" + b"\x00\x00\x00") + dc
    # End-of-band runs: symbol EOBr (4-bit code r) and r extra bits give a
    # run of 2^r up to 2^(r+1) - 1 blocks.
    ac_bits = ""
    left = blocks
    while left > 0:
        run = min(left, (1 << 15) - 1)
        r = run.bit_length() - 1
        ac_bits += format(r, "04b") + (format(run - (1 << r), "0%db" % r) if r else "")
        left -= run
    ac = segment(0xDA, b"\x01\x01\x01" + b"\x01\x3f\x00") + bits_to_bytes(ac_bits)
    return out + ac * scans + b"\xff\xd9"


def main():
    kind, width, height, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rgb = bytes.fromhex(sys.argv[5]) if len(sys.argv) > 5 and kind != "jpeg-scans" else b"\x00\x00\xff"
    if kind in ("gif", "gif-restore"):
        data = gif(width, height, kind == "gif-restore", rgb)
    elif kind == "png16":
        data = png(width, height, 16, 6, (bytes(b for c in rgb for b in (c, c)) + b"\xff\xff") * width)
    elif kind == "png-grey":
        data = png(width, height, 8, 0, rgb[:1] * width)
    elif kind == "png-palette":
        data = png(width, height, 8, 3, b"\x01" * width, chunk(b"PLTE", b"\x00\x00\x00" + rgb))
    elif kind == "bmp-rle8":
        data = bmp_rle8(width, height, rgb)
    elif kind == "jpeg-scans":
        data = jpeg_scans(width, height, int(sys.argv[5]))
    else:
        sys.exit("unknown kind " + kind)
    with open(path, "wb") as f:
        f.write(data)


main()
