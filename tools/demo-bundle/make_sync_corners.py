#!/usr/bin/env python3
"""Draws the pair of corner pictures of the demo bundle's sync ground ("syncBackgroundImage" "sync_corner_%@.png"
in demoShopSyncGround.xml): "sync_corner_left.png", a quarter disc in the shop's blue filling the top left corner
of its 120 x 120 points, and "sync_corner_right.png", its mirror for the top right corner, on a transparent ground,
as plain PNG without any imaging library.

    tools/demo-bundle/make_sync_corners.py [data/demo]
"""
import struct
import sys
import zlib
from pathlib import Path

SIDE = 120
BLUE = (0, 84, 147)


def png(width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def corner(mirrored):
    def pixel(x, y):
        cx = SIDE - x if mirrored else x
        inside = cx * cx + y * y <= SIDE * SIDE
        return (*BLUE, 255) if inside else (0, 0, 0, 0)
    return pixel


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    (folder / "sync_corner_left.png").write_bytes(png(SIDE, SIDE, corner(False)))
    (folder / "sync_corner_right.png").write_bytes(png(SIDE, SIDE, corner(True)))


if __name__ == "__main__":
    main()
