#!/usr/bin/env python3
"""Draws the basket button pictures of the demo bundle: "cart_", "qtycart_" and "qty_" with "in_stock" or
"disabled", 40 x 40 points at scale 2 ("<name>@2x.png"), as plain PNG without any imaging library.

    tools/demo-bundle/make_cart_pictures.py [data/demo]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 80  # pixels: 40 points at scale 2
COLOURS = {"in_stock": (46, 158, 68), "disabled": (150, 150, 150)}
WHITE = (255, 255, 255)


def inside_rounded(x, y, w, h, r):
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(px, py, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    qx, qy = ax + t * dx, ay + t * dy
    return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2) ** 2


def cart(px, py, ox, oy, s):
    """A cart of s pixels wide whose top left is at (ox, oy): handle, basket outline and two wheels."""
    x, y = (px - ox) / s, (py - oy) / s
    lines = [(0.0, 0.05, 0.18, 0.05), (0.18, 0.05, 0.3, 0.6), (0.3, 0.6, 0.88, 0.6), (0.88, 0.6, 1.0, 0.18),
             (1.0, 0.18, 0.22, 0.18), (0.25, 0.38, 0.95, 0.38)]
    for ax, ay, bx, by in lines:
        if near_segment(x, y, ax, ay, bx, by, 0.09):
            return True
    for wx in (0.38, 0.8):
        if (x - wx) ** 2 + (y - 0.78) ** 2 <= 0.085 ** 2:
            return True
    return False


def picture(kind, state):
    background = COLOURS[state]
    rows = []
    samples = [(i + 0.5) / 3 for i in range(3)]
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            covered, white = 0, 0
            for sy in samples:
                for sx in samples:
                    x, y = px + sx, py + sy
                    if not inside_rounded(x, y, SIZE, SIZE, 14):
                        continue
                    covered += 1
                    if kind == "cart" and cart(x, y, 18, 18, 44):
                        white += 1
                    elif kind == "qtycart" and cart(x, y, 26, 42, 30):
                        white += 1
            n = len(samples) ** 2
            alpha = covered / n
            mix = white / covered if covered else 0
            rgb = [round(b * (1 - mix) + w * mix) for b, w in zip(background, WHITE)]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    for kind in ("cart", "qtycart", "qty"):
        for state in COLOURS:
            (out / f"{kind}_{state}@2x.png").write_bytes(picture(kind, state))


if __name__ == "__main__":
    main()
