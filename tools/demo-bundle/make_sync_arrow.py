#!/usr/bin/env python3
"""Draws the basket's pull-to-sync arrow of the demo bundle, "sync_arrow@2x.png": a dark grey arrow pointing
down, 23 x 60 points at scale 2, on a transparent ground, as plain PNG without any imaging library.

    tools/demo-bundle/make_sync_arrow.py [data/demo]
"""
import sys
from pathlib import Path
from plain_png import png

W, H = 46, 120
GREY = (60, 60, 60)


def inside(x, y):
    shaft = abs(x - W / 2) <= 5 and 6 <= y <= H - 40
    head = y >= H - 46 and y <= H - 4 and abs(x - W / 2) <= (H - 4 - y) * 0.55
    return shaft or head


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    data = png(W, H, lambda x, y: (*GREY, 255) if inside(x, y) else (0, 0, 0, 0))
    (folder / "sync_arrow@2x.png").write_bytes(data)


if __name__ == "__main__":
    main()
