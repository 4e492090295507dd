#!/usr/bin/env python3
"""Draws the menu icons of the demo bundle's account and settings rows ("account_*.png", 64 x 64 pixels: a white
sign on a blue rounded square; the documents list's icon is named for scale 2) and the account tab's icon
"tabbar_account.pdf" (a person, 30 x 30 points, in the light grey of the other tab icons), as plain PNG and PDF
without any imaging library.

    tools/demo-bundle/make_account_icons.py [data/demo]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

S = 64
BLUE = (0, 84, 147)
WHITE = (255, 255, 255)


def rounded_square(x, y):
    r, lo, hi = 12, 2, S - 2
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def ring(x, y, cx, cy, r_out, r_in):
    d = math.hypot(x - cx, y - cy)
    return r_in <= d <= r_out


def disc(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) <= r


def line(x, y, x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2


def arrow_right(x, y, x0, x1, cy):
    head = x1 - 12 <= x <= x1 and abs(y - cy) <= (x1 - x) * 0.9
    return head or rect(x, y, x0, cy - 3, x1 - 10, cy + 3)


SIGNS = {
    "login": lambda x, y: arrow_right(x, y, 12, 40, 32) or rect(x, y, 42, 14, 48, 50) or rect(x, y, 36, 14, 48, 19)
    or rect(x, y, 36, 45, 48, 50),
    "logout": lambda x, y: arrow_right(x, y, 24, 52, 32) or rect(x, y, 14, 14, 20, 50) or rect(x, y, 14, 14, 28, 19)
    or rect(x, y, 14, 45, 28, 50),
    "address": lambda x, y: (rect(x, y, 18, 32, 46, 50) and not rect(x, y, 28, 38, 36, 50))
    or (14 <= y <= 32 and abs(x - 32) <= (y - 12) * 1.0 and y >= 12),
    "lists": lambda x, y: any(disc(x, y, 17, cy, 3.5) or rect(x, y, 24, cy - 3, 49, cy + 3) for cy in (20, 32, 44)),
    "orders": lambda x, y: (rect(x, y, 14, 20, 50, 50) and not rect(x, y, 18, 24, 46, 46))
    or rect(x, y, 29, 20, 35, 50) or rect(x, y, 10, 14, 54, 20),
    "datasheets": lambda x, y: (rect(x, y, 16, 10, 48, 54) and not (x + (54 - y) > 48 + 54 - 42 and x > 38 and y < 22))
    and not any(rect(x, y, 22, cy - 1.5, 42, cy + 1.5) for cy in (28, 36, 44)),
    "hide_price": lambda x, y: (ring(x, y, 32, 32, 20, 14) or disc(x, y, 32, 32, 6)) and not line(x, y, 14, 50, 50, 14, 8)
    or line(x, y, 16, 48, 48, 16, 4),
    "language": lambda x, y: ring(x, y, 32, 32, 21, 17) or (disc(x, y, 32, 32, 18) and (abs(y - 32) <= 2
    or abs(abs(x - 32) - 9) <= 2 or abs(abs(y - 32) - 10) <= 1.5)),
    "sync": lambda x, y: (ring(x, y, 32, 32, 19, 13) and not (x > 32 and y < 32 and abs(x - 32) > abs(y - 32) * 0.2
    and abs(y - 32) > 2 and x - 32 < 14 and 32 - y > 6 and (x - 32) < (32 - y))) or (abs(x - 32) <= 9 - (y - 8) and 8 <= y <= 17),
    "currency": lambda x, y: ring(x, y, 32, 32, 21, 16) or rect(x, y, 22, 26, 40, 29) or rect(x, y, 22, 34, 40, 37)
    or (ring(x, y, 35, 32, 11, 7) and x < 38),
}

# The documents list shows its icon at the picture's own size beside a 50-point row: drawn for scale 2, its 64
# pixels are 32 points there. The menu rows scale theirs, so those stay plain.
SCALE_SUFFIX = {"datasheets": "@2x"}


def png(width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def icon(sign):
    def pixel(px, py):
        samples = [(px + (i + 0.5) / 4, py + (j + 0.5) / 4) for i in range(4) for j in range(4)]
        ground = sum(rounded_square(x, y) for x, y in samples) / 16
        mark = sum(rounded_square(x, y) and sign(x, y) for x, y in samples) / 16
        if ground == 0:
            return (0, 0, 0, 0)
        share = mark / ground
        colour = tuple(round(b * (1 - share) + w * share) for b, w in zip(BLUE, WHITE))
        return colour + (round(255 * ground),)
    return png(S, S, pixel)


def tab_pdf():
    content = (b"0.78 0.80 0.82 rg\n"
               # The head: a circle of radius 6 at (15, 20) from four curves.
               b"21 20 m 21 23.3 18.3 26 15 26 c 11.7 26 9 23.3 9 20 c 9 16.7 11.7 14 15 14 c 18.3 14 21 16.7 21 20 c f\n"
               # The shoulders.
               b"4 3 m 4 9 8.5 12.5 15 12.5 c 21.5 12.5 26 9 26 3 c h f\n")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 30] /Contents 4 0 R /Resources << >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    for name, sign in SIGNS.items():
        (folder / f"account_{name}{SCALE_SUFFIX.get(name, '')}.png").write_bytes(icon(sign))
    (folder / "tabbar_account.pdf").write_bytes(tab_pdf())


if __name__ == "__main__":
    main()
