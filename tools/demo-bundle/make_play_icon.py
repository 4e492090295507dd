#!/usr/bin/env python3
"""Writes the demo bundle's play icon (data/demo/icon_play.pdf), the accessory of each row of the video list: a
ring with a play triangle on a 30 by 20 point page, in the orange of the list's titles, so that it reads on the
list's black rows."""
import math
import sys

from one_page_pdf import pdf

def circle(cx, cy, r):
    # Four Bezier quarters.
    k = 0.5523 * r
    return (f"{cx + r:.2f} {cy:.2f} m "
            f"{cx + r:.2f} {cy + k:.2f} {cx + k:.2f} {cy + r:.2f} {cx:.2f} {cy + r:.2f} c "
            f"{cx - k:.2f} {cy + r:.2f} {cx - r:.2f} {cy + k:.2f} {cx - r:.2f} {cy:.2f} c "
            f"{cx - r:.2f} {cy - k:.2f} {cx - k:.2f} {cy - r:.2f} {cx:.2f} {cy - r:.2f} c "
            f"{cx + k:.2f} {cy - r:.2f} {cx + r:.2f} {cy - k:.2f} {cx + r:.2f} {cy:.2f} c h")

def triangle(cx, cy, size):
    # Pointing right, its centre of area on the ring's centre.
    left = cx - size * 0.4
    return f"{left:.2f} {cy - size / 2:.2f} m {cx + size * 0.6:.2f} {cy:.2f} l {left:.2f} {cy + size / 2:.2f} l h f"

orange = "1 0.333 0"
content = "\n".join([
    f"{orange} RG 1.6 w",
    circle(15, 10, 8.2) + " S",
    f"{orange} rg",
    triangle(15.4, 10, 8),
])
path = sys.argv[1] if len(sys.argv) > 1 else "data/demo/icon_play.pdf"
with open(path, "w") as f:
    f.write(pdf(content, 30, 20))
