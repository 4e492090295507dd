#!/usr/bin/env python3
"""Draws the pair of corner pictures of the demo bundle's sync ground ("syncBackgroundImage" "sync_corner_%@.png"
in demoShopSyncGround.xml): "sync_corner_left.png", a quarter disc in the shop's blue filling the top left corner
of its 120 x 120 points, and "sync_corner_right.png", its mirror for the top right corner, on a transparent ground,
as plain PNG without any imaging library.

    tools/demo-bundle/make_sync_corners.py [data/demo]
"""
import sys
from pathlib import Path
from plain_png import png

SIDE = 120
BLUE = (0, 84, 147)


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
