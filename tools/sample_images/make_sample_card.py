#!/usr/bin/env python3
"""Draws the bundled sample picture: an identity card held over a desk, 640 x 400 RGB PNG.

Usage: make_sample_card.py OUTPUT.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 640, 400
CARD = (110, 70, 530, 335)  # left, top, right, bottom; about the 85.6 x 54 mm card shape


def pixel(x, y):
    left, top, right, bottom = CARD
    if left <= x < right and top <= y < bottom:
        cx, cy = x - left, y - top
        if 20 <= cx < 120 and 40 <= cy < 170:          # photo
            return (150, 120, 100) if (cx - 70) ** 2 + (cy - 90) ** 2 < 900 else (190, 200, 210)
        if 150 <= cx < 400 and (cy - 50) % 32 < 10 and cy < 220:  # text lines
            return (40, 50, 70)
        if cy < 25:                                      # header band
            return (30, 90, 160)
        return (235, 232, 222)
    # Desk: a soft wood-like gradient with a few grain lines.
    grain = 12 if (y * 7 + x // 9) % 23 == 0 else 0
    return (120 + x // 16 - grain, 85 + y // 20 - grain, 55)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    raw = bytearray()
    for y in range(HEIGHT):
        raw.append(0)  # no filter
        for x in range(WIDTH):
            raw.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
