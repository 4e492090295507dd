#!/usr/bin/env python3
"""Draws the bar button grounds of the demo bundle's demoShopBarButtons.xml ("barButtonBg", "barButtonBgPressed",
"barButtonBgBack", "barButtonBgBackPressed"), 30 x 30 points each, on a transparent ground, as plain PNG without
any imaging library: "bar_button.png", a dark green box with rounded corners, "bar_button_pressed.png" the same in
a lighter green; "bar_button_back.png" and "bar_button_back_pressed.png" the same greens with their left side drawn
to a point. The application stretches their middles (10 points kept at either end, 13 on a back button's point),
so the white titles of the buttons stand on the green.

    tools/demo-bundle/make_bar_buttons.py [data/demo]
"""
import sys
from pathlib import Path
from plain_png import png

SIDE = 30
DARK = (20, 110, 60)
LIGHT = (60, 160, 100)
RADIUS = 5


def in_rounded_box(x, y, left):
    cx = min(max(x, left + RADIUS), SIDE - RADIUS)
    cy = min(max(y, RADIUS), SIDE - RADIUS)
    return x >= left and (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS * RADIUS


def box(colour):
    return lambda x, y: (*colour, 255) if in_rounded_box(x, y, 0) else (0, 0, 0, 0)


def back(colour):
    def pixel(x, y):
        # A point at the middle of the left edge, reaching the box 12 points in.
        in_point = x < 12 and abs(y - SIDE / 2) <= x * (SIDE / 2) / 12
        return (*colour, 255) if in_point or in_rounded_box(x, y, 12) else (0, 0, 0, 0)
    return pixel


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    for name, pixel in (("bar_button.png", box(DARK)), ("bar_button_pressed.png", box(LIGHT)),
                        ("bar_button_back.png", back(DARK)), ("bar_button_back_pressed.png", back(LIGHT))):
        (folder / name).write_bytes(png(SIDE, SIDE, pixel))


if __name__ == "__main__":
    main()
