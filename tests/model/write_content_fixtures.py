#!/usr/bin/env python3
"""Writes the byte layouts of content pages, cells, actions, rich-text tags, teasers, configurator records and the
document, supplier and information records as fixture files, independently of the C++ writers, so that the
content tests read bytes that our own code did not produce.

Run from anywhere: python3 tests/model/write_content_fixtures.py  (writes tests/model/fixtures/content_*.bin)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def u8(v): return struct.pack("<B", v)
def u32(v): return struct.pack("<I", v)
def f64(v): return struct.pack("<d", v)
def flag(v): return u8(1 if v else 0)
def s1(t): b = t.encode(); return u8(len(b)) + b
def s4(t): b = t.encode(); return u32(len(b)) + b
def data1(b): return u8(len(b)) + b
def blob(b): return u32(len(b)) + b
def opt_s1(t): return flag(False) if t is None else flag(True) + s1(t)
def opt_u32(v): return flag(False) if v is None else flag(True) + u32(v)


# ---- Rich-text tags: type byte, then a u32 child count and the children, or the text, or nothing.
TAG = dict(body=0, h1=1, h2=2, li=3, p=4, pcdata=5, strong=6, sub=7, sup=8, ul=9, br=10)


def tag(name, *children): return u8(TAG[name]) + u32(len(children)) + b"".join(children)
def text(t): return u8(TAG["pcdata"]) + s4(t)
def br(): return u8(TAG["br"])


def nested_tags():
    return tag("body",
               tag("h1", text("Caf\u00e9 & Bar")),
               tag("p", text("a &amp; b"), br(), tag("strong", text("x<y>")), tag("sub", text("2")),
                   tag("sup", text("&#169;"))),
               tag("ul", tag("li", tag("p", text("one"))),
                   tag("li", tag("ul", tag("li", text("deep"))))),
               tag("h2"))


# ---- Per-warehouse boolean: type 0 single value, 1 default with entries.
def bool_single(v): return u8(0) + flag(v)
def bool_multi(default, entries): return u8(1) + flag(default) + u8(len(entries)) + b"".join(data1(w) + flag(v) for w, v in entries)


# ---- Pages: type byte, has id, id, has title, title, body.
def page_head(kind, pid, title): return u8(kind) + opt_s1(pid) + opt_s1(title)
def cell_page(pid, title, groups): return page_head(0, pid, title) + u8(len(groups)) + b"".join(groups)
def html_page(pid, title, t): return page_head(1, pid, title) + t
def text_page(pid, title, t): return page_head(2, pid, title) + s4(t)


def group(gid, name, cells): return opt_s1(gid) + opt_s1(name) + u8(len(cells)) + b"".join(cells)


# ---- Cells: type byte, has id, id, has action, action, has visibility, visibility, body.
def cell_head(kind, cid, action, visible):
    return (u8(kind) + opt_s1(cid) + (flag(False) if action is None else flag(True) + action) +
            (flag(False) if visible is None else flag(True) + visible))


def html_cell(cid, action, visible, t): return cell_head(0, cid, action, visible) + t
def image_cell(cid, action, visible, image_id): return cell_head(1, cid, action, visible) + u32(image_id)


def key_value_cell(cid, action, visible, key, tags, icon):
    value = flag(False) if tags is None else flag(True) + u8(len(tags)) + b"".join(tags)
    return cell_head(2, cid, action, visible) + s1(key) + value + opt_u32(icon)


def text_cell(cid, action, visible, title, t): return cell_head(3, cid, action, visible) + opt_s1(title) + s4(t)


# ---- Actions: type byte, then the body.
def articles_action(title, ids): return u8(0) + s1(title) + u8(len(ids)) + b"".join(u32(i) for i in ids)
def email_action(address): return u8(1) + s1(address)
def document_item(doc_id, name, size): return u32(doc_id) + opt_s1(name) + opt_u32(size)
def documents_action(items): return u8(2) + u8(len(items)) + b"".join(items)
def information_action(info_id): return u8(3) + u32(info_id)
def map_action(*six): return u8(4) + b"".join(f64(v) for v in six)
def page_action(page): return u8(5) + page
def telephone_action(number): return u8(6) + s1(number)
def url_action(url): return u8(7) + s1(url)


def cells_page():
    first = group("g1", "Details", [
        html_cell("c1", url_action("www.example.com/a b"), None, tag("p", text("Hello"))),
        image_cell(None, None, bool_multi(True, [(b"W1", False), (b"W2", True)]), 4711),
        key_value_cell("kv", articles_action("Drills", [17, 18]), bool_single(True), "Weight",
                       [text("2 kg"), tag("sup", text("*"))], 701),
        text_cell(None, email_action("shop@example.com"), None, "Note", "<p>First</p><p>Second\u2028line</p>"),
    ])
    second = group(None, None, [
        text_cell("t2", documents_action([document_item(31, "Data sheet", 123456), document_item(32, None, None)]),
                  None, None, "plain"),
        key_value_cell(None, information_action(9), None, "Empty", None, None),
        key_value_cell(None, map_action(47.37, 8.54, 47.0, 8.0, 48.0, 9.0), None, "None", [], None),
        image_cell(None, page_action(text_page("inner", "Inner", "Inside")), None, 1),
        image_cell(None, telephone_action("+41 44 000 00 00"), None, 2),
        image_cell(None, articles_action("One", [5]), None, 3),
    ])
    return cell_page("page-1", "Cells", [first, second])


def information():
    return html_page("info-9", "About", tag("p", text("Tom &amp; Jerry <3"), br(), text("second")))


def supplier():
    return s1("Ferrum Tools") + flag(True) + text_page(None, "Ferrum", "Since 1890") + u32(2) + u32(4) + u32(5)


def supplier_without_page():
    return s1("Nail Works") + flag(False) + u32(1) + u32(9)


def document_info():
    return opt_s1("Data sheet") + opt_u32(123456) + u8(3) + u32(17) + u32(18) + u32(4000017)


def document_info_empty():
    return flag(False) + flag(False) + u8(0)


# ---- Teasers: type byte, name, image id, then the target.
def teasers():
    return (u8(0) + s1("Drill week") + u32(801) + u32(17) +
            u8(1) + s1("Garden") + u32(802) + u32(148) +
            u8(2) + s1("Just a picture") + u32(0) +
            u8(3) + s1("Our blog") + u32(803) + s1("https://blog.example.com/"))


# ---- Configurator: no type bytes; counts u32.
def conf_article(article_id, icon, name, description):
    return u32(article_id) + opt_u32(icon) + opt_s1(name) + opt_s1(description)


def conf_position(name, lo, hi, default, group_ids, articles):
    return (s1(name) + u32(lo) + u32(hi) + u32(default) + u32(len(group_ids)) + b"".join(u32(g) for g in group_ids) +
            u32(len(articles)) + b"".join(articles))


def conf_definition(ident, parent, name, positions):
    return u32(ident) + opt_u32(parent) + s1(name) + u32(len(positions)) + b"".join(positions) + flag(False)


def conf_group(ident, name, groups, definitions):
    return u32(ident) + s1(name) + u32(len(groups)) + b"".join(groups) + u32(len(definitions)) + b"".join(definitions)


def configuration_profile():
    plain = conf_article(40, None, None, None)
    full = conf_article(41, 9001, "Blade", "Steel blade")
    position = conf_position("Blade", 1, 2, 41, [], [full, plain])
    grouped = conf_position("Extras", 0, 5, 40, [300, 301], [])
    definition = conf_definition(10, None, "Saw", [position, grouped])
    child = conf_definition(11, 10, "Saw XL", [])
    inner = conf_group(2, "Inner", [], [child])
    outer = conf_group(1, "Outer", [inner], [])
    return s1("Workshop") + u32(1) + definition + u32(1) + outer


def configuration_article_group():
    return s1("Blades") + u32(1) + conf_article(41, None, "Blade", None) + u32(2) + u32(300) + u32(301) + flag(False)


def tiled_image_properties():
    return blob(b'<?xml version="1.0"?><!-- tiles --><IMAGE_PROPERTIES WIDTH="2048" HEIGHT="1536" '
                b'NUMTILES="63" NUMIMAGES="1" VERSION="1.8" TILESIZE="256" />')


def part_list():
    return data1(b"\x01\x02") + s1("Spare parts") + u8(2) + u32(17) + u32(18)


FIXTURES = {
    "content_tags_nested.bin": nested_tags(),
    "content_page_cells.bin": cells_page(),
    "content_information.bin": information(),
    "content_supplier.bin": supplier(),
    "content_supplier_nopage.bin": supplier_without_page(),
    "content_document_info.bin": document_info(),
    "content_document_info_empty.bin": document_info_empty(),
    "content_teasers.bin": teasers(),
    "content_configuration_profile.bin": configuration_profile(),
    "content_configuration_article_group.bin": configuration_article_group(),
    "content_tiled_image_properties.bin": tiled_image_properties(),
    "content_part_list.bin": part_list(),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, payload in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(payload)
