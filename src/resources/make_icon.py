#!/usr/bin/env python3
"""Draws the window and program icon and writes it twice: as icon.ico, one 64 x 64 image,
32 bits per pixel, every pixel opaque (the transparency mask is empty), for the program file
and the window; and as icon.png, the same picture for the desktop's icon theme.

Run it again only to change the picture; the build uses the committed icon.ico and icon.png."""
import math
import os
import struct
import zlib

SIDE = 64


def pixel(x, y):
    cx, cy = x + 0.5 - SIDE / 2, y + 0.5 - SIDE / 2
    # Deep green tile, lighter towards the top left.
    shade = 1.0 - (x + y) / (4.0 * SIDE)
    r, g, b = 18 * shade, 110 * shade, 60 * shade
    # A gold ring.
    dist = math.hypot(cx, cy)
    if 22 <= dist <= 27:
        r, g, b = 235, 190, 70
    # A white "T" inside the ring.
    if (-13 <= cx <= 13 and -14 <= cy <= -8) or (-3.5 <= cx <= 3.5 and -8 <= cy <= 15):
        r, g, b = 250, 250, 245
    return int(r), int(g), int(b)


def png(pixels):
    """An 8-bit RGB PNG of SIDE x SIDE pixels, given row by row from the top."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(value for rgb in row for value in rgb) for row in pixels)
    header = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    rows = []
    for y in reversed(range(SIDE)):  # a DIB is stored bottom-up
        row = bytearray()
        for x in range(SIDE):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r, 255))
        rows.append(bytes(row))
    xor = b"".join(rows)
    mask = bytes(SIDE * SIDE // 8)  # 1 bit a pixel, rows padded to 32 bits: 8 bytes a row
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIDE, SIDE, 0, 0, 1, 32, len(image), 22)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "icon.ico"), "wb") as out:
        out.write(directory + image)
    with open(os.path.join(here, "icon.png"), "wb") as out:
        out.write(png([[pixel(x, y) for x in range(SIDE)] for y in range(SIDE)]))


if __name__ == "__main__":
    main()
