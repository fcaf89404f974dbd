#!/usr/bin/env python3
"""Draws an icon with a 256-colour palette, from code so that the repository owns its only source.

`make_icon.py OUTPUT` draws the launcher's own icon (used when the main program has none): a
parcel (a box with a band across it), 16x16 and 32x32, on a transparent ground.
`make_icon.py --picture demo OUTPUT` draws the demo main program's icon: a green disc with a
white ring, 16x16, 32x32 and 48x48, so that the launcher visibly takes over the program's face.
"""
import argparse
import os
import struct
import sys

PALETTE = [(0, 0, 0)] * 256
PALETTE[1] = (0x2B, 0x57, 0x9A)   # box
PALETTE[2] = (0xF2, 0xB1, 0x34)   # band
PALETTE[3] = (0x1A, 0x35, 0x5E)   # outline
PALETTE[4] = (0xFF, 0xFF, 0xFF)   # highlight
DEMO_PALETTE = list(PALETTE)
DEMO_PALETTE[5] = (0x2E, 0x8B, 0x57)   # demo disc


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


def demo_pixel(x: int, y: int, size: int) -> int:
    """Palette index of a pixel of the demo program's picture."""
    centre = (size - 1) / 2
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
    if distance > size / 2 - 0.5:
        return 0
    if size * 0.2 < distance < size * 0.32:
        return 4
    return 5


PICTURES = {"parcel": (pixel, PALETTE, (16, 32)), "demo": (demo_pixel, DEMO_PALETTE, (16, 32, 48))}


def image(size: int, pixel=pixel, colours=PALETTE) -> bytes:
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in colours)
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
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--picture", choices=sorted(PICTURES), default="parcel")
    parser.add_argument("output")
    args = parser.parse_args()
    draw, colours, sizes = PICTURES[args.picture]
    images = [image(size, draw, colours) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
