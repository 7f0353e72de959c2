#!/usr/bin/env python3
"""Writes the images of the test skin (tests/data/skin/TestSkin): plain
colour blocks whose pixels the skin tests check. Standard library only.
Run by hand after changing it; the images are kept in the repository."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "skin")
SKIN = os.path.join(OUT, "TestSkin")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(struct.pack("BBBB", *pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def write_bmp(path, width, height, pixel):
    """24-bit bottom-up; pixel(x, y) -> (r, g, b)"""
    stride = (width * 3 + 3) & ~3
    data = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in (pixel(x, y) for x in range(width)))
        data += row + b"\x00" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# The five states of a strip, 10 x 10 each: normal, hot, down, disabled, focused.
STRIP = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255)]


def main():
    os.makedirs(os.path.join(SKIN, "sub"), exist_ok=True)
    write_png(os.path.join(SKIN, "Strip.png"), 50, 10, lambda x, y: STRIP[x // 10] + (255,))
    # Nine-slice source 9 x 9, margins 3: corners red, edges green, centre blue.
    def nine(x, y):
        edge_x = x < 3 or x >= 6
        edge_y = y < 3 or y >= 6
        if edge_x and edge_y:
            return (255, 0, 0, 255)
        if edge_x or edge_y:
            return (0, 255, 0, 255)
        return (0, 0, 255, 255)
    write_png(os.path.join(SKIN, "Nine.png"), 9, 9, nine)
    # Key-colour BMP 20 x 10: left half magenta (transparent), right half grey 128.
    write_bmp(os.path.join(SKIN, "Keyed.bmp"), 20, 10,
              lambda x, y: (255, 0, 255) if x < 10 else (128, 128, 128))
    # Three animation frames of 10 x 10 side by side: 10, 20, 30 grey.
    write_png(os.path.join(SKIN, "Frames.png"), 30, 10, lambda x, y: (10 * (x // 10 + 1),) * 3 + (255,))
    # An image in a sub-folder, named with a back-slash by the skin.
    write_png(os.path.join(SKIN, "sub", "Inner.png"), 4, 4, lambda x, y: (1, 2, 3, 255))
    # Outside the skin folder: a skin must never reach it.
    write_png(os.path.join(OUT, "Outside.png"), 4, 4, lambda x, y: (9, 9, 9, 255))
    # Not an image at all.
    with open(os.path.join(SKIN, "Broken.bmp"), "wb") as f:
        f.write(b"BM not a bitmap")


if __name__ == "__main__":
    main()
