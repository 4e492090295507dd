#!/usr/bin/env python3
"""Turns the demo shop's catalogue (demo-catalogue.json beside this script, with the departments of the files
demo-catalogue-*.json beside it merged in) into the sync records that the demo server serves: a manifest directory (manifest.txt and one file per record) in the layouts the client decodes.

It is written apart from the client's own record writers, so that syncing the demo catalogue checks the
client's decoders against bytes that the client did not make. The output is committed, so neither the build
nor the demo server needs Python; a test runs this script with --check to keep the two in step.

    python3 tools/demo-server/catalogue/make_catalogue.py            # rewrites generated/ and the info image
    python3 tools/demo-server/catalogue/make_catalogue.py --check    # exit 1 when either is out of date
    python3 tools/demo-server/catalogue/make_catalogue.py --out DIR  # writes the catalogue elsewhere

It also makes the demo bundle's pictures (data/demo/info_image.png, the picture that stands for a web address, the
scanner's torch buttons LightsOn.png and LightsOff.png, the department grid's shelf.png, the documents list's
datasheet@2x.png, the store page's row icons map@2x.png and info@2x.png, and the showcase's and a
department's PDF icons), and cuts the
catalogue's zoomable pictures (drawn here) into Zoomify tiles, JPEG files written by a small encoder of its own.
"""
import datetime
import json
import os
import shutil
import struct
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "demo-catalogue.json")
OUT = os.path.join(HERE, "generated")
# The demo application bundle's picture for web addresses, made here too so that --check covers it.
INFO_IMAGE = os.path.join(HERE, "..", "..", "..", "data", "demo", "info_image.png")
BUNDLE = os.path.dirname(INFO_IMAGE)

SHARED_DOMAIN = 900
STAMP_SHARED = 5
STAMP_SHOP = 10
STOCK_NONE = -2       # stored as 0xFFFE: no stock information
STOCK_UNLIMITED = -1  # stored as 0xFFFF


# ---- the record format: little-endian integers, BOOL as one byte, texts with their byte count in front
def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def i16(v): return struct.pack("<h", v)
def u32(v): return struct.pack("<I", v)
def u64(v): return struct.pack("<Q", v)
def f32(v): return struct.pack("<f", v)
def flag(v): return u8(1 if v else 0)


def s1(text):
    b = text.encode()
    if len(b) > 255:
        raise ValueError("text longer than 255 bytes: " + text[:40])
    return u8(len(b)) + b


def s4(text):
    b = text.encode()
    return u32(len(b)) + b


def data1(b): return u8(len(b)) + b
def opt_u32(v): return flag(False) if v is None else flag(True) + u32(v)
def opt_s1(v): return flag(False) if v is None else flag(True) + s1(v)


def count8(items):
    if len(items) > 255:
        raise ValueError("more than 255 entries")
    return u8(len(items))


def per_warehouse(spec, put):
    """A per-warehouse value: type 0 and one value, or type 1, a default and (warehouse id, value) entries."""
    if not isinstance(spec, dict):
        return u8(0) + put(spec)
    entries = [(k, v) for k, v in spec.items() if k != "default"]
    out = u8(1) + put(spec["default"]) + count8(entries)
    for warehouse, value in entries:
        out += data1(warehouse.encode()) + put(value)
    return out


# ---- records
def article_record(a, defaults):
    get = lambda key: a.get(key, defaults.get(key))
    out = s1(a["name"]) + s1(a["number"]) + s1(a.get("description", "")) + s1(a.get("supplier", ""))
    out += opt_s1(a.get("gtin"))
    out += opt_s1(a.get("supplierNumber"))
    out += s1(get("unit"))
    out += opt_u32(a.get("icon"))
    out += per_warehouse(get("maxPerOrder"), u8)
    out += opt_u32(a.get("packaging"))
    out += per_warehouse(get("quantityStep"), u16)
    out += u32(a["sortOrder"])
    out += opt_u32(a.get("parent"))
    # No dynamic properties (the standard configuration has no provider) and no customer fields.
    return out


def article_detail_record(a, documents):
    images = a.get("images", [])
    out = u32(len(images)) + b"".join(u32(i) for i in images)
    out += cell_groups(a.get("cellGroups", []), documents)
    # Its zoomable picture: a path on the demo server, which the client joins to the shop's server address.
    tiled = a.get("zoomImage")
    out += u32(1) + s1("/local/zoom/%s/" % tiled) if tiled else u32(0)
    rebate = a["price"]["type"] == "rebate"
    out += flag(rebate) + (u32(a["id"] * 10) if rebate else b"")
    out += flag(True) + s4("https://shop.example/article/" + a["number"])
    return out


PRICE_TYPES = {"plain": 0, "promotion": 1, "rebate": 2, "scale": 3, "warehouse": 4}


def price_record(p, vat, factor):
    amount = lambda v: int(round(v * factor))
    kind = PRICE_TYPES[p["type"]]
    out = u8(kind) + u8(p.get("vat", vat))
    if kind in (0, 1):
        out += u32(amount(p["price"]))
    elif kind == 2:
        out += u32(amount(p["price"])) + u32(amount(p["oldPrice"])) + opt_s1(p.get("comment"))
    elif kind == 3:
        steps = p.get("steps", [])
        out += u32(amount(p["price"])) + count8(steps)
        for limit, price in steps:
            out += u16(limit) + u32(amount(price))
    else:
        out += price_record(p["default"], vat, factor)
        # A per-unit price is a price of the same article: the shop's factor scales it as it scales the price,
        # or the two disagree in every shop whose factor is not 1.
        per_unit = lambda v: None if v is None else amount(v)
        out += opt_u32(per_unit(p.get("defaultPerUnit")))
        out += count8(p["warehouses"])
        for own in p["warehouses"]:
            out += flag(False) if own is None else flag(True) + price_record(own, vat, factor)
        units = p.get("perUnit", [])
        out += count8(units)
        for own in units:
            out += opt_u32(per_unit(own))
    return out


def stock_figure(v):
    return {"none": STOCK_NONE, "unlimited": STOCK_UNLIMITED}.get(v, v)


def stock_record(stock, warehouses):
    out = u32(stock["deliveryState"]) + u8(1 if stock.get("locked") else 0) + count8(warehouses)
    for w in warehouses:
        on_hand, ordered = stock[w["id"]]
        out += i16(stock_figure(on_hand)) + i16(stock_figure(ordered))
    return out


def department_record(d, article_ids, children, counts):
    out = s1(d["name"]) + opt_u32(d.get("parent"))
    out += u32(len(article_ids)) + b"".join(u32(i) for i in article_ids)
    out += u32(len(children)) + b"".join(u32(i) for i in children)
    out += opt_u32(d.get("icon")) + u8(d.get("style", 0))
    out += per_warehouse(counts, u32)
    out += per_warehouse(d.get("visible", True), flag)
    out += flag(False)  # no teasers
    return out


def packaging_record(p):
    return s1(p["name"]) + opt_u32(p.get("icon"))


def millis(text):
    when = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    return int(when.timestamp() * 1000)


def shop_record(shop, catalogue, roots):
    currencies = shop["currencies"]
    out = count8(currencies)
    for c in currencies:
        out += s1(c["iso"]) + opt_s1(c.get("name")) + f32(c["rate"])
    states = catalogue["deliveryStates"]
    out += count8(states)
    for s in states:
        out += u32(s["id"])
        out += flag(False) if "date" not in s else flag(True) + u64(millis(s["date"]))
        out += opt_s1(s.get("name")) + u8(s["number"])
    out += count8(roots) + b"".join(u32(r) for r in roots)
    warehouses = catalogue["warehouses"]
    out += count8(warehouses)
    for w in warehouses:
        out += data1(w["id"].encode()) + opt_s1(w.get("name"))
    return out


# ---- content pages: a type byte, the optional id and title, then the body (groups of cells, a rich-text tree,
# or a 4-byte-length text). Rich text is written as nested lists in the source: ["p", "text", ["br"], ...].
TAGS = {"body": 0, "h1": 1, "h2": 2, "li": 3, "p": 4, "strong": 6, "sub": 7, "sup": 8, "ul": 9, "br": 10}
PCDATA = 5


def rich_text(node):
    if isinstance(node, str):
        return u8(PCDATA) + s4(node)
    name, children = node[0], node[1:]
    if name == "br":
        return u8(TAGS["br"])
    return u8(TAGS[name]) + u32(len(children)) + b"".join(rich_text(c) for c in children)


def action(a, documents):
    kind = a["type"]
    if kind == "articles":
        return u8(0) + s1(a["title"]) + count8(a["articles"]) + b"".join(u32(i) for i in a["articles"])
    if kind == "email":
        return u8(1) + s1(a["address"])
    if kind == "documents":
        # Each listed document with its name and byte size, as the documents screen shows them before loading.
        out = u8(2) + count8(a["documents"])
        for doc_id in a["documents"]:
            out += u32(doc_id) + opt_s1(documents[doc_id]["title"]) + opt_u32(len(documents[doc_id]["pdf"]))
        return out
    if kind == "information":
        return u8(3) + u32(a["information"])
    if kind == "map":
        # The place and the view around it: latitude, longitude, then the south-west and north-east corners.
        lat, lon, span = a["latitude"], a["longitude"], a.get("span", 0.01)
        corners = (lat - span, lon - span, lat + span, lon + span)
        return u8(4) + b"".join(struct.pack("<d", v) for v in (lat, lon) + corners)
    if kind == "page":
        return u8(5) + page(a["page"], documents)
    if kind == "telephone":
        return u8(6) + s1(a["number"])
    if kind == "url":
        return u8(7) + s1(a["url"])
    raise ValueError("unknown action type " + kind)


def cell(c, documents):
    kinds = {"html": 0, "image": 1, "keyValue": 2, "text": 3}
    kind = kinds[c["type"]]
    out = u8(kind) + opt_s1(c.get("id"))
    out += flag(False) if "action" not in c else flag(True) + action(c["action"], documents)
    out += flag(False)  # visible everywhere
    if kind == 0:
        out += rich_text(c["html"])
    elif kind == 1:
        out += u32(c["image"])
    elif kind == 2:
        value = c.get("value")
        out += s1(c["key"])
        out += flag(False) if value is None else flag(True) + count8(value) + b"".join(rich_text(v) for v in value)
        out += opt_u32(c.get("icon"))
    else:
        out += opt_s1(c.get("title")) + s4(c["text"])
    return out


def cell_groups(groups, documents):
    """The cell groups of a cell page or an article detail, each with its cells."""
    out = count8(groups)
    for g in groups:
        out += opt_s1(g.get("id")) + opt_s1(g.get("name")) + count8(g["cells"])
        out += b"".join(cell(c, documents) for c in g["cells"])
    return out


def page(p, documents):
    """A page record with its type byte."""
    kinds = {"cells": 0, "html": 1, "text": 2}
    kind = kinds[p["type"]]
    out = u8(kind) + opt_s1(p.get("id")) + opt_s1(p.get("title"))
    if kind == 0:
        out += cell_groups(p["groups"], documents)
    elif kind == 1:
        out += rich_text(p["html"])
    else:
        out += s4(p["text"])
    return out


def supplier_record(s, documents):
    out = s1(s["name"])
    out += flag(False) if "page" not in s else flag(True) + page(s["page"], documents)
    return out + u32(len(s["departments"])) + b"".join(u32(d) for d in s["departments"])


def information_record(info, documents):
    return page(info["page"], documents)


# ---- the configurator: no type bytes, u32 counts
def configuration_article(a):
    return u32(a["article"]) + opt_u32(a.get("icon")) + opt_s1(a.get("name")) + opt_s1(a.get("description"))


def configuration_position(p):
    out = s1(p["name"]) + u32(p["min"]) + u32(p["max"]) + u32(p["default"])
    out += u32(len(p["groups"])) + b"".join(u32(g) for g in p["groups"])
    out += u32(len(p["articles"])) + b"".join(configuration_article(a) for a in p["articles"])
    return out


def configuration_definition(d):
    out = u32(d["id"]) + opt_u32(d.get("parent")) + s1(d["name"])
    out += u32(len(d["positions"])) + b"".join(configuration_position(p) for p in d["positions"])
    return out + flag(False)  # no customer fields


def configuration_group(g):
    out = u32(g["id"]) + s1(g["name"])
    out += u32(len(g["groups"])) + b"".join(configuration_group(c) for c in g["groups"])
    out += u32(len(g["definitions"])) + b"".join(configuration_definition(d) for d in g["definitions"])
    return out


def configuration_profile_record(p):
    out = s1(p["name"])
    out += u32(len(p["definitions"])) + b"".join(configuration_definition(d) for d in p["definitions"])
    out += u32(len(p["groups"])) + b"".join(configuration_group(g) for g in p["groups"])
    return out


def configuration_article_group_record(g):
    out = s1(g["name"])
    out += u32(len(g["articles"])) + b"".join(configuration_article(a) for a in g["articles"])
    out += u32(len(g["groups"])) + b"".join(u32(i) for i in g["groups"])
    return out + flag(False)  # no customer fields


# ---- documents: a data sheet of one or more A4 pages (the record is the file itself), offsets counted here.
# The first page holds the title, the given lines and a drawing; each further page a table of test points, so
# that a document has the size of a real data sheet and its download shows progress.
def pdf(title, lines, pages=1):
    def escaped(text):
        return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")

    def page_text(number):
        text = ["BT", "/F1 18 Tf", "56 780 Td", "(%s) Tj" % escaped(title), "/F1 11 Tf", "0 -30 Td"]
        if number == 1:
            for line in lines:
                text += ["(%s) Tj" % escaped(line), "0 -16 Td"]
        else:
            text += ["(Technical data, part %d of %d) Tj" % (number - 1, pages - 1), "0 -22 Td"]
            for row in range(42):
                point = (number - 2) * 42 + row + 1
                value = 10 + (point * 37 % 900) / 10.0
                text += ["(Test point %d.%02d    measured %.1f    nominal %.1f    tolerance %d %%    passed) Tj"
                         % (number - 1, row + 1, value, round(value), 1 + point % 5), "0 -15 Td"]
        text += ["ET", "/F1 9 Tf", "BT 56 40 Td (Page %d of %d) Tj ET" % (number, pages)]
        if number == 1:  # a sketch of the article: a framed box with a circle
            text += ["0.16 0.5 0.73 RG 2 w 56 380 483 260 re S", "0.85 0.9 0.95 rg"] + circle(297, 510, 90) + ["f"]
        return "\n".join(text).encode("latin-1")

    kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(pages))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids.encode(), pages),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    for number in range(1, pages + 1):
        content = page_text(number)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> >> >>" % (5 + 2 * (number - 1)))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    return pdf_file(objects)


def pdf_file(objects):
    """A PDF file of the numbered objects (the catalogue first), with its cross-reference table."""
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


def icon_pdf(size, ops):
    """A one-page PDF of size x size points drawn by the content operators (the bundle's vector icons)."""
    content = "\n".join(ops).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << >> >>" % (size, size),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    return pdf_file(objects)


def circle(cx, cy, r):
    """A closed circle path of four Bezier arcs."""
    k = 0.5523 * r
    return ["%.2f %.2f m" % (cx + r, cy),
            "%.2f %.2f %.2f %.2f %.2f %.2f c" % (cx + r, cy + k, cx + k, cy + r, cx, cy + r),
            "%.2f %.2f %.2f %.2f %.2f %.2f c" % (cx - k, cy + r, cx - r, cy + k, cx - r, cy),
            "%.2f %.2f %.2f %.2f %.2f %.2f c" % (cx - r, cy - k, cx - k, cy - r, cx, cy - r),
            "%.2f %.2f %.2f %.2f %.2f %.2f c" % (cx + k, cy - r, cx + r, cy - k, cx + r, cy), "h"]


# The showcase's overlay buttons (36 points) and page arrows (30 points): dark grey on the pictures.
DARK = "0.2 0.2 0.2"
SHOWCASE_ICONS = {
    "icon_color.pdf": lambda: icon_pdf(36, [
        "0.75 0.22 0.17 rg 4 20 12 12 re f", "0.15 0.68 0.38 rg 20 20 12 12 re f",
        "0.16 0.5 0.73 rg 4 4 12 12 re f", "0.95 0.61 0.07 rg 20 4 12 12 re f"]),
    "icon_zoom.pdf": lambda: icon_pdf(36, [DARK + " RG 3 w"] + circle(15, 21, 10) + ["S", "5 w 1 J 22 14 m 32 4 l S"]),
    "icon_info.pdf": lambda: icon_pdf(36, [DARK + " rg"] + circle(18, 18, 16) + ["f", "1 1 1 rg"] + circle(18, 26, 2.5)
                                      + ["f", "16 8 4 12 re f"]),
    "icon_handle.pdf": lambda: icon_pdf(36, ["1 1 1 rg 9 4 18 28 re f", DARK + " RG 2 w 9 4 18 28 re S",
                                             "1.5 w 13 25 m 23 25 l 13 20 m 23 20 l 13 15 m 23 15 l 13 10 m 20 10 l S"]),
    "arrow_prev.pdf": lambda: icon_pdf(30, ["1 1 1 rg"] + circle(15, 15, 14) + ["f", DARK + " RG 4 w 1 J 1 j",
                                            "18 23 m 10 15 l 18 7 l S"]),
    "arrow_next.pdf": lambda: icon_pdf(30, ["1 1 1 rg"] + circle(15, 15, 14) + ["f", DARK + " RG 4 w 1 J 1 j",
                                            "12 23 m 20 15 l 12 7 l S"]),
    # A top-level department's picture for the department icon override: a lightning bolt on a disc, drawn large
    # (PDF pictures are drawn at most at their own size).
    "department_power.pdf": lambda: icon_pdf(320, ["0.09 0.63 0.52 rg 0 0 320 320 re f", "1 1 1 rg"] + circle(160, 160, 120)
                                             + ["f", "0.95 0.61 0.07 rg 180 270 m 100 150 l 155 150 l 135 50 l 220 180 l "
                                                "165 180 l h f"]),
}


# ---- pictures: a small PNG of one colour with a lighter diagonal band, written with zlib alone
def png(width, height, colour):
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    light = tuple(min(255, c + 70) for c in (r, g, b))
    rows = bytearray()
    band = max(2, min(width, height) // 8)
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(light if abs(x * height - y * width) < band * width else (r, g, b))

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def png_rgba(width, height, pixels):
    """A PNG of 8-bit RGBA pixels, given row by row as (r, g, b, a) tuples."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixels[y * width + x])

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def info_image(size=64, colour="#2980b9"):
    """The picture that stands for a web address in the demo bundle: a white "i" on a round coloured badge,
    transparent around it, its edges smoothed by sampling each pixel 4 x 4 times."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    centre, radius = size / 2, size / 2 - 1

    def inside_badge(x, y):
        return (x - centre) ** 2 + (y - centre) ** 2 <= radius ** 2

    def inside_letter(x, y):
        dot = (x - centre) ** 2 + (y - size * 0.28) ** 2 <= (size * 0.08) ** 2
        stem = abs(x - centre) <= size * 0.07 and size * 0.42 <= y <= size * 0.76
        return dot or stem

    samples = 4
    pixels = []
    for py in range(size):
        for px in range(size):
            badge = letter = 0
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) / samples, py + (sy + 0.5) / samples
                    if inside_badge(x, y):
                        badge += 1
                        letter += inside_letter(x, y)
            n = samples * samples
            if badge == 0:
                pixels.append((0, 0, 0, 0))
                continue
            # Within the badge: the colour mixed with white by the letter's share.
            mix = letter / badge
            pixels.append(tuple(int(round(c + (255 - c) * mix)) for c in (r, g, b)) + (int(round(255 * badge / n)),))
    return png_rgba(size, size, pixels)


# ---- a tiled picture: drawn at each level's resolution, cut into Zoomify tiles, written as baseline JPEG
ZOOM_TILE = 256
_ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
           21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
           60, 61, 54, 47, 55, 62, 63]
_LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
           29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
           121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
_CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
             99, 99, 99, 99, 99, 99] + [99] * 32
# The standard Huffman tables: code lengths 1..16, then the symbols.
_DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
_DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
_AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4"
    "a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
_AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a3536"
    "3738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999a"
    "a2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))
_COS = [[(0.5 ** 0.5 if u == 0 else 1.0) * 0.5 * __import__("math").cos((2 * x + 1) * u * __import__("math").pi / 16)
         for x in range(8)] for u in range(8)]


def _scaled_table(table, quality=85):
    scale = 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


def _huffman_codes(table):
    lengths, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(lengths[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # stuffed
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def _magnitude(v):
    bits = abs(v).bit_length()
    return bits, (v if v >= 0 else v + (1 << bits) - 1)


def _dct_quantised(samples, q):
    """The 64 quantised coefficients, in zigzag order, of 8 x 8 level-shifted samples (row by row)."""
    rows = []
    for y in range(8):
        row = samples[y * 8:y * 8 + 8]
        rows.append([sum(c * s for c, s in zip(_COS[u], row)) for u in range(8)])
    out = [0] * 64
    for v in range(8):
        cv = _COS[v]
        for u in range(8):
            out[v * 8 + u] = sum(cv[y] * rows[y][u] for y in range(8))
    return [int(round(out[z] / q[z])) for z in _ZIGZAG]


def jpeg(width, height, rgb):
    """A baseline JPEG (4:4:4, quality 85) of 8-bit RGB rows; width and height multiples of 8."""
    qy, qc = _scaled_table(_LUMA_Q), _scaled_table(_CHROMA_Q)
    qy_zz, qc_zz = [qy[z] for z in _ZIGZAG], [qc[z] for z in _ZIGZAG]
    tables = [(qy, _huffman_codes(_DC_LUMA), _huffman_codes(_AC_LUMA)),
              (qc, _huffman_codes(_DC_CHROMA), _huffman_codes(_AC_CHROMA)),
              (qc, _huffman_codes(_DC_CHROMA), _huffman_codes(_AC_CHROMA))]
    bits = _Bits()
    previous = [0, 0, 0]
    flat_cache = {}
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            block = [rgb[(by + y) * width * 3 + bx * 3:(by + y) * width * 3 + bx * 3 + 24] for y in range(8)]
            first = block[0][:3]
            flat = all(r == first * 8 for r in block)
            if flat and first in flat_cache:
                coefficients = flat_cache[first]
            else:
                ys, cbs, crs = [], [], []
                for row in block:
                    for i in range(0, 24, 3):
                        r, g, b = row[i], row[i + 1], row[i + 2]
                        ys.append(0.299 * r + 0.587 * g + 0.114 * b - 128)
                        cbs.append(-0.168736 * r - 0.331264 * g + 0.5 * b)
                        crs.append(0.5 * r - 0.418688 * g - 0.081312 * b)
                coefficients = [_dct_quantised(ys, qy), _dct_quantised(cbs, qc), _dct_quantised(crs, qc)]
                if flat:
                    flat_cache[first] = coefficients
            for component, zz in enumerate(coefficients):
                _, dc_codes, ac_codes = tables[component]
                diff = zz[0] - previous[component]
                previous[component] = zz[0]
                size, value = _magnitude(diff)
                bits.put(*dc_codes[size])
                if size:
                    bits.put(value, size)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac_codes[0xF0])
                        run -= 16
                    size, value = _magnitude(zz[k])
                    bits.put(*ac_codes[(run << 4) | size])
                    bits.put(value, size)
                    run = 0
                if run:
                    bits.put(*ac_codes[0x00])
    bits.flush()
    del qy_zz, qc_zz

    def segment(marker, payload):
        return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload

    def dht(kind, index, table):
        lengths, symbols = table
        return bytes([(kind << 4) | index]) + bytes(lengths) + bytes(symbols)

    head = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    head += segment(0xDB, bytes([0]) + bytes(qy[z] for z in _ZIGZAG) + bytes([1]) + bytes(qc[z] for z in _ZIGZAG))
    head += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    head += segment(0xC4, dht(0, 0, _DC_LUMA) + dht(1, 0, _AC_LUMA) + dht(0, 1, _DC_CHROMA) + dht(1, 1, _AC_CHROMA))
    head += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return head + bytes(bits.out) + b"\xff\xd9"


def zoom_picture(width, height):
    """The demo's large picture at a size: a target of rings on a warm ground, a ruler of ever finer bars and a
    frame, drawn row by row in spans so that every level is sharp. RGB rows."""
    ground, frame = (236, 232, 225), (60, 64, 72)
    rings = [(41, 128, 185), (236, 240, 241), (192, 57, 43), (236, 240, 241), (243, 156, 18), (44, 62, 80)]
    k = width / 1024.0
    cx, cy, radius = 380 * k, height / 2.0, 300 * k
    out = bytearray()
    border = max(2, int(round(12 * k)))
    bars_left, bars_top, bars_bottom = int(720 * k), int(120 * k), int(648 * k)
    for y in range(height):
        row = bytearray(bytes(ground) * width)

        def span(x0, x1, colour):
            x0, x1 = max(0, int(round(x0))), min(width, int(round(x1)))
            if x1 > x0:
                row[x0 * 3:x1 * 3] = bytes(colour) * (x1 - x0)

        yc = y + 0.5
        for i, colour in enumerate(rings):
            r = radius * (1 - i / len(rings))
            dy = yc - cy
            if abs(dy) < r:
                half = (r * r - dy * dy) ** 0.5
                span(cx - half, cx + half, colour)
        if bars_top <= y < bars_bottom:
            x, w = bars_left, 24 * k
            band = (y - bars_top) * 4 // max(1, bars_bottom - bars_top)
            colour = [(44, 62, 80), (39, 174, 96), (142, 68, 173), (211, 84, 0)][band]
            while w >= 1 and x + w <= width - border - 8 * k:
                span(x, x + w, colour)
                x += 2 * w
                w = w * 0.8
        if y < border or y >= height - border:
            span(0, width, frame)
        else:
            span(0, border, frame)
            span(width - border, width, frame)
        out += row
    return out


def zoom_tiles(name, width, height):
    """The files of a Zoomify image: "ImageProperties.xml" and "TileGroup<n>/<level>-<x>-<y>.jpg", as a dict of
    relative path -> bytes. Levels as the client counts them: the larger side halved until it fits one tile."""
    levels = 1
    while max(width, height) > ZOOM_TILE << (levels - 1):
        levels += 1
    files, index = {}, 0
    for level in range(levels):
        shrink = 1 << (levels - 1 - level)
        w, h = -(-width // shrink), -(-height // shrink)
        picture = zoom_picture(w, h)
        for ty in range(-(-h // ZOOM_TILE)):
            for tx in range(-(-w // ZOOM_TILE)):
                x0, y0 = tx * ZOOM_TILE, ty * ZOOM_TILE
                tw, th = min(ZOOM_TILE, w - x0), min(ZOOM_TILE, h - y0)
                rows = b"".join(picture[(y0 + y) * w * 3 + x0 * 3:(y0 + y) * w * 3 + (x0 + tw) * 3] for y in range(th))
                files["%s/TileGroup%d/%d-%d-%d.jpg" % (name, index // 256, level, tx, ty)] = jpeg(tw, th, rows)
                index += 1
    files["%s/ImageProperties.xml" % name] = (
        '<IMAGE_PROPERTIES WIDTH="%d" HEIGHT="%d" NUMTILES="%d" NUMIMAGES="1" VERSION="1.8" TILESIZE="%d" />'
        % (width, height, index, ZOOM_TILE)).encode()
    return files


def torch_icon(rays, size=28):
    """The scanner's torch button: a white bulb on a transparent ground, with rays around it for the button that
    turns the light on ("LightsOn.png"), without for the one that turns it off ("LightsOff.png")."""
    import math
    centre, radius = size / 2, size * 0.2

    def inside(x, y):
        bulb = (x - centre) ** 2 + (y - centre * 0.9) ** 2 <= radius ** 2
        base = abs(x - centre) <= radius * 0.55 and centre * 0.9 + radius * 0.6 <= y <= centre * 0.9 + radius * 1.5
        if bulb or base:
            return True
        if not rays:
            return False
        dx, dy = x - centre, y - centre * 0.9
        d = math.hypot(dx, dy)
        if not radius * 1.45 <= d <= radius * 2.1:
            return False
        angle = math.degrees(math.atan2(dy, dx)) % 45
        return angle < 9 or angle > 36

    samples = 4
    pixels = []
    for py in range(size):
        for px in range(size):
            hits = sum(inside(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                       for sy in range(samples) for sx in range(samples))
            pixels.append((255, 255, 255, int(round(255 * hits / (samples * samples)))))
    return png_rgba(size, size, pixels)


# The demo bundle's pictures this script makes, by file name.
def shelf_image(width=480, height=53):
    """The department grid's shelf: a wooden board in the lower part of a clear picture, lit along its top edge
    and shaded along its front."""
    pixels = []
    for y in range(height):
        for x in range(width):
            if y < 33:
                pixels.append((0, 0, 0, 0))
            elif y < 36:
                pixels.append((214, 170, 120, 255))
            elif y < 49:
                grain = 12 if (x // 37 + y) % 5 == 0 else 0
                pixels.append((168 - grain, 118 - grain, 70 - grain, 255))
            else:
                pixels.append((110, 74, 42, 255))
    return png_rgba(width, height, pixels)


def datasheet_icon():
    """The documents list's icon (the account scope's "datasheets_image"): a white page with a folded corner, grey
    text lines and a red band, 28 x 34 points at scale 2 on a transparent ground."""
    width, height, fold = 56, 68, 16
    left, top, right, bottom = 4, 2, width - 4, height - 2
    border, page, line, red, clear = (90, 90, 90, 255), (255, 255, 255, 255), (150, 150, 150, 255), (200, 40, 40, 255), (0, 0, 0, 0)
    corner_x, corner_y = right - fold, top + fold

    def pixel(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return clear
        if x > corner_x and y < corner_y:  # the folded corner: cut above the diagonal, its flap below
            if x - corner_x > y - top:
                return clear
            on_edge = abs((x - corner_x) - (y - top)) < 2 or x > right - 2 or y < top + 2
            return line if on_edge else (225, 225, 225, 255)
        if x < left + 2 or x > right - 2 or y < top + 2 or y > bottom - 2:
            return border
        if bottom - 20 <= y <= bottom - 8 and left + 6 <= x <= right - 6:
            return red
        for line_y in (top + 14, top + 22, top + 30, top + 38):
            end = right - 8 if line_y > corner_y else corner_x - 4
            if line_y <= y <= line_y + 2 and left + 8 <= x <= end:
                return line
        return page

    return png_rgba(width, height, [pixel(x + 0.5, y + 0.5) for y in range(height) for x in range(width)])


def store_row_icon(kind, size=56):
    """The store page's row icons, 28 points at scale 2 on a transparent ground: "map" a folded map of three
    panels with a red pin (the store on the map), "info" a blue disc with a white "i" (the directions)."""
    import math
    samples = 4

    def colour(x, y):
        if kind == "map":
            if not (6 <= x <= size - 6 and 12 <= y <= size - 8):
                pin = math.hypot(x - size * 0.62, y - size * 0.3) <= size * 0.13
                return (200, 40, 40, 255) if pin else None
            panel = int((x - 6) * 3 // (size - 12))
            shade = (236, 232, 214, 255) if panel != 1 else (214, 208, 186, 255)
            if math.hypot(x - size * 0.62, y - size * 0.3) <= size * 0.13:
                return (200, 40, 40, 255)
            road = abs((y - 12) - (x - 6) * 0.6) < 2.2
            return (120, 120, 120, 255) if road else shade
        centre, radius = size / 2, size / 2 - 3
        if math.hypot(x - centre, y - centre) > radius:
            return None
        dot = math.hypot(x - centre, y - size * 0.3) <= size * 0.07
        stem = abs(x - centre) <= size * 0.06 and size * 0.42 <= y <= size * 0.76
        return (255, 255, 255, 255) if dot or stem else (40, 100, 190, 255)

    pixels = []
    for py in range(size):
        for px in range(size):
            hits = [colour(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    for sy in range(samples) for sx in range(samples)]
            inside = [c for c in hits if c]
            if not inside:
                pixels.append((0, 0, 0, 0))
                continue
            r, g, b = (sum(c[i] for c in inside) // len(inside) for i in range(3))
            pixels.append((r, g, b, int(round(255 * len(inside) / len(hits)))))
    return png_rgba(size, size, pixels)


BUNDLE_PICTURES = {"info_image.png": info_image, "map@2x.png": lambda: store_row_icon("map"),
                   "info@2x.png": lambda: store_row_icon("info"), "LightsOn.png": lambda: torch_icon(True),
                   "LightsOff.png": lambda: torch_icon(False), "shelf.png": shelf_image,
                   "datasheet@2x.png": datasheet_icon, **SHOWCASE_ICONS}


# ---- the catalogue
class Writer:
    def __init__(self, out):
        self.out = out
        self.lines = ["# Generated by make_catalogue.py from demo-catalogue.json; do not edit by hand."]

    def file(self, relative, payload):
        path = os.path.join(self.out, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(payload)
        return relative

    def line(self, text):
        self.lines.append(text)

    def finish(self):
        with open(os.path.join(self.out, "manifest.txt"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


def subtree(department_id, children):
    ids = [department_id]
    for child in children.get(department_id, []):
        ids += subtree(child, children)
    return ids


# ---- the shops' languages
LANGUAGES = os.path.join(HERE, "languages.json")
# The parts of the catalogue that speak the shop's language (names of suppliers do not; the articles' detail
# cells, the documents' titles and, where the language's "articleTexts" and "names" have them, the articles' names
# and descriptions and the departments' and warehouses' names do).
TRANSLATED = ("deliveryStates", "packagings", "informations", "suppliers")


def in_language(catalogue, language):
    """A copy of the catalogue with its units, price comments, delivery states, packagings, pages, departments and
    warehouses in the language (the tables of languages.json replace whole texts); the catalogue itself when the
    shop names no language."""
    if not language:
        return catalogue
    with open(LANGUAGES, encoding="utf-8") as f:
        languages = json.load(f)
    table = languages[language]
    article_texts = languages.get("articleTexts", {}).get(language, {})

    def walk(node):
        if isinstance(node, str):
            return table.get(node, node)
        if isinstance(node, list):
            return [walk(n) for n in node]
        if isinstance(node, dict):
            return {k: v if k in ("id", "type") else walk(v) for k, v in node.items()}
        return node

    out = dict(catalogue)
    for key in TRANSLATED:
        out[key] = walk(catalogue[key])
    names = languages.get("names", {}).get(language, {})
    for key in ("departments", "warehouses"):
        out[key] = [dict(n, name=names.get(n["name"], n["name"])) if "name" in n else n for n in catalogue[key]]
    # A store's address in the language's shop names a place of its own: its map goes there, not to the
    # coordinates of the catalogue's store.
    places = languages.get("places", {}).get(language, {})

    def placed(node):
        if isinstance(node, list):
            return [placed(n) for n in node]
        if not isinstance(node, dict):
            return node
        node = {k: placed(v) for k, v in node.items()}
        value, act = node.get("value"), node.get("action")
        if node.get("type") == "keyValue" and value and isinstance(value[0], str) and value[0] in places \
                and isinstance(act, dict) and act.get("type") == "map":
            latitude, longitude = places[value[0]]
            node["action"] = dict(act, latitude=latitude, longitude=longitude)
        return node

    out["informations"] = placed(out["informations"])
    out["articleDefaults"] = dict(catalogue["articleDefaults"], unit=walk(catalogue["articleDefaults"]["unit"]))
    # A price's comment (a rebate's reason), its own or a warehouse's, is read beside the price in the shop's
    # language.
    def translated_price(price):
        out_price = dict(price)
        if "comment" in out_price:
            out_price["comment"] = walk(out_price["comment"])
        if isinstance(out_price.get("warehouses"), list):
            out_price["warehouses"] = [dict(w, comment=walk(w["comment"])) if isinstance(w, dict) and "comment" in w
                                       else w for w in out_price["warehouses"]]
        return out_price

    out["articles"] = [dict(a, **{k: walk(a[k]) for k in ("unit", "cellGroups") if k in a},
                            **({"price": translated_price(a["price"])} if "price" in a else {}),
                            **{k: article_texts.get(a[k], a[k]) for k in ("name", "description") if k in a})
                       for a in catalogue["articles"]]
    # A document's title is its name in the lists; its PDF is one for every shop.
    out["documents"] = [dict(d, title=walk(d["title"])) for d in catalogue["documents"]]
    return out


def titled(documents, catalogue):
    """The documents (with their PDF) under the titles of the catalogue's language."""
    return {d["id"]: dict(documents[d["id"]], title=d["title"]) for d in catalogue["documents"]}


def generate(catalogue, out):
    w = Writer(out)
    defaults = catalogue["articleDefaults"]
    warehouses = catalogue["warehouses"]
    articles = catalogue["articles"]
    departments = catalogue["departments"]

    # Article fields that follow from the others: the sort order within a department, the full stock.
    position = {}
    for a in articles:
        position[a["department"]] = position.get(a["department"], 0) + 1
        a["sortOrder"] = position[a["department"]]
        stock = dict(defaults["stock"])
        stock.update(a.get("stock", {}))
        a["stock"] = stock

    children = {}
    for d in departments:
        if "parent" in d:
            children.setdefault(d["parent"], []).append(d["id"])
    roots = [d["id"] for d in departments if "parent" not in d]

    # Shared domain: icons (a 50 x 50 default and a 100 x 100 variant), article images and data sheets.
    w.line("domain %d" % SHARED_DOMAIN)
    w.line("resource ICON ident32args clear")
    for icon in catalogue["icons"]:
        small = w.file("shared/icon-%d-50.png" % icon["id"], png(50, 50, icon["colour"]))
        large = w.file("shared/icon-%d-100.png" % icon["id"], png(100, 100, icon["colour"]))
        w.line("record %d %d %s x=50&y=50=%s x=100&y=100=%s" % (icon["id"], STAMP_SHARED, small, small, large))
    w.line("resource IMAGE ident32args clear")
    for image in catalogue["images"]:
        f = w.file("shared/image-%d.png" % image["id"], png(image["width"], image["height"], image["colour"]))
        w.line("record %d %d %s" % (image["id"], STAMP_SHARED, f))
    # Data sheets (PDF files): shared by the shops, fetched on demand.
    documents = {d["id"]: dict(d, pdf=pdf(d["title"], d["lines"], d.get("pages", 1))) for d in catalogue["documents"]}
    w.line("resource DOCUMENT ident32args clear fetched")
    for doc_id, d in documents.items():
        w.line("record %d %d %s" % (doc_id, STAMP_SHARED, w.file("shared/document-%d.pdf" % doc_id, d["pdf"])))

    # The records of each shop, in its language: a record whose bytes are the same in every shop is written once
    # under common/, one that differs (a unit, a delivery state, a page) once per shop under shop-<id>/.
    shops = catalogue["shops"]
    local = {s["id"]: in_language(catalogue, s.get("language")) for s in shops}
    records = {s["id"]: {} for s in shops}

    def put(resource, key, name, make):
        made = {sid: make(c) for sid, c in local.items()}
        if len(set(made.values())) == 1:
            f = w.file("common/" + name, next(iter(made.values())))
            files = {sid: f for sid in made}
        else:
            files = {sid: w.file("shop-%d/%s" % (sid, name), payload) for sid, payload in made.items()}
        for sid, f in files.items():
            records[sid].setdefault(resource, []).append((key, f))

    for i, a in enumerate(articles):
        put("ARTICLE", a["id"], "article-%d.bin" % a["id"],
            lambda c, i=i: article_record(c["articles"][i], c["articleDefaults"]))
        put("ARTICLEDETAIL", a["id"], "articledetail-%d.bin" % a["id"],
            lambda c, i=i: article_detail_record(c["articles"][i], titled(documents, c)))
        put("STOCK", a["id"], "stock-%d.bin" % a["id"], lambda c, i=i: stock_record(c["articles"][i]["stock"], warehouses))

    def available(a, warehouse):
        figure = stock_figure(a["stock"][warehouse][0])
        return figure == STOCK_UNLIMITED or figure > 0

    for d in departments:
        ids = subtree(d["id"], children)
        own = [a["id"] for a in articles if a["department"] == d["id"]] + d.get("articles", [])
        inside = [a for a in articles if a["department"] in ids or a["id"] in d.get("articles", [])]
        counts = {"default": len(inside)}
        for wh in warehouses:
            counts[wh["id"]] = sum(1 for a in inside if available(a, wh["id"]))
        # Named in each shop's language; the rest of the record is the same everywhere.
        put("DEPARTMENT", d["id"], "department-%d.bin" % d["id"],
            lambda c, i=departments.index(d), own=own, counts=counts:
                department_record(c["departments"][i], own, children.get(c["departments"][i]["id"], []), counts))
    for d in catalogue["supplierDepartments"]:
        own = [a["id"] for a in articles if a.get("supplier") == d["supplier"]]
        record = department_record(d, own, [], len(own))
        put("SUPPLIERDEPARTMENT", d["id"], "supplierdepartment-%d.bin" % d["id"], lambda c, record=record: record)
    for i, p in enumerate(catalogue["packagings"]):
        put("PACKAGING", p["id"], "packaging-%d.bin" % p["id"], lambda c, i=i: packaging_record(c["packagings"][i]))

    # Content records.
    for i, s in enumerate(catalogue["suppliers"]):
        put("SUPPLIER", s["id"], "supplier-%d.bin" % s["id"],
            lambda c, i=i: supplier_record(c["suppliers"][i], titled(documents, c)))
    for i, info in enumerate(catalogue["informations"]):
        put("INFORMATION", info["id"], "information-%d.bin" % info["id"],
            lambda c, i=i: information_record(c["informations"][i], titled(documents, c)))
    for p in catalogue["configurationProfiles"]:
        record = configuration_profile_record(p)
        put("CONFIGURATIONPROFILE", p["id"], "configurationprofile-%d.bin" % p["id"], lambda c, record=record: record)
    for g in catalogue["configurationArticleGroups"]:
        record = configuration_article_group_record(g)
        put("CONFIGURATIONARTICLEGROUP", g["id"], "configurationarticlegroup-%d.bin" % g["id"],
            lambda c, record=record: record)

    for shop in shops:
        sid = shop["id"]
        w.line("domain %d" % sid)
        w.line("resource SHOP ident32")
        f = w.file("shop-%d/shop.bin" % sid, shop_record(shop, local[sid], roots))
        w.line("record %d %d %s" % (sid, STAMP_SHOP, f))
        w.line("resource PRICE ident32")
        vat, factor = shop.get("vat", defaults["vat"]), shop.get("priceFactor", 1.0)
        for a in local[sid]["articles"]:
            f = w.file("shop-%d/price-%d.bin" % (sid, a["id"]), price_record(a["price"], vat, factor))
            w.line("record %d %d %s" % (a["id"], STAMP_SHOP, f))
        for resource in ("ARTICLE", "STOCK", "SUPPLIERDEPARTMENT", "DEPARTMENT", "PACKAGING", "ARTICLEDETAIL",
                         "INFORMATION", "SUPPLIER", "CONFIGURATIONPROFILE", "CONFIGURATIONARTICLEGROUP"):
            w.line("resource %s ident32%s" % (resource, " clear" if resource == "ARTICLEDETAIL" else ""))
            for key, f in records[sid].get(resource, []):
                w.line("record %d %d %s" % (key, STAMP_SHOP, f))
    # The tiled pictures (Zoomify folders), served by the demo server under /local/zoom/.
    for image in catalogue.get("zoomImages", []):
        for relative, payload in sorted(zoom_tiles(image["name"], image["width"], image["height"]).items()):
            w.file("zoom/" + relative, payload)
    w.finish()


def same_tree(a, b):
    def files(root):
        found = {}
        for base, _, names in os.walk(root):
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, root)] = f.read()
        return found
    return files(a) == files(b)


def merge_extras(catalogue):
    """Adds the departments of the files demo-catalogue-*.json beside this script (in name order): their
    "departments" are appended, and "departmentUpdates" (department id to fields) change departments already
    there."""
    for name in sorted(os.listdir(HERE)):
        if not (name.startswith("demo-catalogue-") and name.endswith(".json")):
            continue
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            extra = json.load(f)
        by_id = {d["id"]: d for d in catalogue["departments"]}
        for key, fields in extra.get("departmentUpdates", {}).items():
            by_id[int(key)].update(fields)
        catalogue["departments"] += extra.get("departments", [])
    return catalogue


def main(argv):
    with open(SOURCE, encoding="utf-8") as f:
        catalogue = merge_extras(json.load(f))
    if "--check" in argv:
        with tempfile.TemporaryDirectory() as tmp:
            generate(catalogue, tmp)
            if not same_tree(tmp, OUT):
                print("generated/ is out of date: run " + os.path.relpath(__file__), file=sys.stderr)
                return 1
        for name, make in BUNDLE_PICTURES.items():
            try:
                with open(os.path.join(BUNDLE, name), "rb") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != make():
                print("data/demo/%s is out of date: run %s" % (name, os.path.relpath(__file__)), file=sys.stderr)
                return 1
        return 0
    out = argv[argv.index("--out") + 1] if "--out" in argv else OUT
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    generate(catalogue, out)
    if out == OUT:
        for name, make in BUNDLE_PICTURES.items():
            with open(os.path.join(BUNDLE, name), "wb") as f:
                f.write(make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
