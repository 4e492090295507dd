#!/usr/bin/env python3
"""Writes the demo bundle's favourites tab icon (data/demo/tabbar_favorite.pdf): a light five-pointed star on a
30 by 30 point page, in the grey of the other demo tab icons, so that it reads on the dark tab bar."""
import math
import sys

from one_page_pdf import pdf

def star_path(cx, cy, outer, inner):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = math.pi / 2 + i * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    first = points[0]
    ops = [f"{first[0]:.2f} {first[1]:.2f} m"]
    ops += [f"{x:.2f} {y:.2f} l" for x, y in points[1:]]
    return " ".join(ops) + " h f"

content = "0.78 0.80 0.82 rg\n" + star_path(15, 15, 13, 5.4)
path = sys.argv[1] if len(sys.argv) > 1 else "data/demo/tabbar_favorite.pdf"
with open(path, "w") as f:
    f.write(pdf(content, 30, 30))
