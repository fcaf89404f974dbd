#!/usr/bin/env python3
"""Draws the launcher's icon: a 16x16 and a 32x32 image with a 256-colour palette.

The picture is a parcel (a box with a band across it) on a transparent ground, drawn from
code so that the repository owns its only source.
"""
import os
import struct
import sys

PALETTE = [(0, 0, 0)] * 256
PALETTE[1] = (0x2B, 0x57, 0x9A)   # box
PALETTE[2] = (0xF2, 0xB1, 0x34)   # band
PALETTE[3] = (0x1A, 0x35, 0x5E)   # outline
PALETTE[4] = (0xFF, 0xFF, 0xFF)   # highlight


def pixel(x: int, y: int, size: int) -> int:
    """Palette index of a pixel, or 0 for the transparent ground (y counts from the top)."""
    margin = size // 8
    if not (margin <= x < size - margin and margin <= y < size - margin):
        return 0
    if x in (margin, size - margin - 1) or y in (margin, size - margin - 1):
        return 3
    band = size // 8
    mid = size // 2
    if abs(x - mid) < band // 2 + 1 or abs(y - mid) < band // 2 + 1:
        return 2
    if x == margin + 1 and y < mid:
        return 4
    return 1


def image(size: int) -> bytes:
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    rows = []
    masks = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        rows.append(bytes(pixel(x, y, size) for x in range(size)))
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (1 if pixel(x, y, size) == 0 else 0)
        masks.append(bits.to_bytes(size // 8, "big").ljust(mask_stride, b"\0"))
    return header + palette + b"".join(rows) + b"".join(masks)


def main() -> int:
    images = [image(16), image(32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
