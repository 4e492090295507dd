#!/usr/bin/env python3
"""Draws the demo bundle's "empty.png" for scale 2 ("empty@2x.png", 64 x 64 pixels, 32 x 32 points): a bin in the
white of the bars on a clear ground, the sign of the tablet list detail's bar item that empties the list.

    tools/demo-bundle/make_empty_icon.py [data/demo]
"""
import sys
from pathlib import Path

from make_account_icons import S, WHITE, line, png, rect


def body(x, y):
    # A bin narrowing towards its foot: 34 pixels wide under the lid, 26 at the bottom.
    if not 22 <= y <= 55:
        return False
    inset = (y - 22) / 33 * 4
    return 15 + inset <= x <= 49 - inset


def hollow(x, y):
    inset = (y - 22) / 33 * 4
    return 25 <= y <= 51 and 19 + inset <= x <= 45 - inset


def bin_sign(x, y):
    lid = rect(x, y, 10, 15, 54, 19)
    handle = (rect(x, y, 25, 9, 39, 15) and not rect(x, y, 29, 12, 35, 15))
    ribs = any(line(x, y, cx, 29, cx + (cx - 32) * -0.05, 47, 3) for cx in (25, 32, 39))
    return lid or handle or (body(x, y) and not hollow(x, y)) or ribs


def picture():
    def pixel(px, py):
        samples = [(px + (i + 0.5) / 4, py + (j + 0.5) / 4) for i in range(4) for j in range(4)]
        cover = sum(bin_sign(x, y) for x, y in samples) / 16
        return WHITE + (round(255 * cover),)
    return png(S, S, pixel)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    (folder / "empty@2x.png").write_bytes(picture())


if __name__ == "__main__":
    main()
