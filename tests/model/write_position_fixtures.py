#!/usr/bin/env python3
"""Writes the byte layouts of positions, position lists and orders as fixture files, independently of the C++
writer, so that the position and order tests read bytes that our own code did not produce.

Run from anywhere: python3 tests/model/write_position_fixtures.py  (writes tests/model/fixtures/*.bin)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def u8(v): return struct.pack("<B", v)
def u32(v): return struct.pack("<I", v)
def i64(v): return struct.pack("<q", v)
def s1(t): b = t.encode(); return u8(len(b)) + b
def data(b): return u8(len(b)) + b
def flag(v): return u8(1 if v else 0)


def article_position(quantity, article_id):
    # Kind 0, the quantity, the article id.
    return u8(0) + u32(quantity) + u32(article_id)


def article_key(article_id):
    # The key of an article's position: the article id, most significant byte first.
    return struct.pack(">I", article_id)


def position_list(entries):
    out = u32(len(entries))
    for key, record in entries:
        out += data(key) + record
    return out


def two_positions():
    return position_list([(article_key(17), article_position(3, 17)),
                          (b"line-b", article_position(250, 4000017))])


def order_full():
    return (two_positions() +
            flag(True) + s1("Order 2026-0042") +
            flag(True) + i64(1765540800250) +     # 2025-12-12 12:00:00.250 UTC
            u8(2) +                               # pending
            flag(True) + data(b"invoice") +
            flag(True) + data(b"W2") +
            flag(True) + s1("in Bearbeitung"))


def order_minimal():
    # No name, payment method, warehouse or display state; timestamp 1.25 s; closed.
    return position_list([]) + flag(False) + flag(True) + i64(1250) + u8(1) + flag(False) + flag(False) + flag(False)


def order_without_timestamp():
    return position_list([(article_key(5), article_position(1, 5))]) + flag(False) + flag(False) + u8(0) + \
        flag(False) + flag(False) + flag(False)


FIXTURES = {
    "position_article.bin": article_position(7, 258),
    "position_list_empty.bin": position_list([]),
    "position_list_two.bin": two_positions(),
    "order_full.bin": order_full(),
    "order_minimal.bin": order_minimal(),
    "order_without_timestamp.bin": order_without_timestamp(),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, payload in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(payload)
