#!/usr/bin/env python3
"""Writes the byte layouts of the stock records, per-warehouse values, persons, postal addresses, buildings,
consignments, addresses, payment methods, the remote user and its suggestions as fixture files, independently
of the C++ writers, so that the record tests read bytes that our own code did not produce.

Run from anywhere: python3 tests/model/write_userside_fixtures.py  (writes tests/model/fixtures/userside/*.bin)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "userside")


def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def i16(v): return struct.pack("<h", v)
def u32(v): return struct.pack("<I", v)
def i32(v): return struct.pack("<i", v)
def i64(v): return struct.pack("<q", v)
def f32(v): return struct.pack("<f", v)
def s1(t): b = t.encode(); return u8(len(b)) + b
def data1(b): return u8(len(b)) + b
def blob(b): return u32(len(b)) + b
def flag(v): return u8(1 if v else 0)
def opt_s1(t): return flag(False) if t is None else flag(True) + s1(t)
def opt_data1(b): return flag(False) if b is None else flag(True) + data1(b)


# ---- Stock (resource 3): delivery state id, flags, count, (stock i16, ordered i16) pairs.
def stock_full(flags, entries, state=7):
    return u32(state) + u8(flags) + u8(len(entries)) + b"".join(i16(s) + i16(o) for s, o in entries)


def stock_compact(values, state=7):
    return u32(state) + u8(len(values)) + bytes(values)


# ---- Per-warehouse values: type, then the single value or default, count and (id, value) entries.
def value_single(width, v): return u8(0) + width(v)
def value_multi(width, default, entries):
    return u8(1) + width(default) + u8(len(entries)) + b"".join(data1(i) + width(v) for i, v in entries)


# ---- Persons, postal addresses, buildings, consignments.
def person(name="Kim Meier", phone="+41 44 000 00 00", email="kim@example.org", fax=None):
    return u8(0) + s1(name) + opt_s1(phone) + opt_s1(email) + opt_s1(fax)


def natural_person():
    return (u8(1) + s1("Meier") + opt_s1("+41 44 111 11 11") + opt_s1("kim@example.org") + opt_s1(None) +
            opt_s1("MR") + opt_s1("Kim") + opt_s1("+41 79 222 22 22") + flag(True) + i64(315532800000))


def juristic_person():
    return (u8(2) + s1("Ferrum AG") + opt_s1(None) + opt_s1("orders@ferrum.example") + opt_s1("+41 44 333 33 33") +
            flag(True) + i64(123456789012) + opt_s1("AG") + opt_s1("Purchasing"))


def postal_address():
    return (flag(True) + s1("Bahnhofstrasse") + opt_s1("12a") + opt_s1(None) + s1("8001") + s1("Zürich") +
            opt_s1("CH") + opt_data1(b"W2") + opt_data1(b"\x01\x02\x03\x04"))


def building(with_options=True):
    if not with_options:
        return data1(b"B1") + s1("Hall 1") + flag(False) + flag(False)
    return data1(b"B2") + s1("Depot East") + opt_data1(b"addr-9") + opt_s1("C-17")


def consignment():
    return data1(b"C1") + s1("Site Zürich") + opt_data1(b"addr-7")


# ---- Address (key not included): read-only, person, postal address.
def address():
    return flag(True) + flag(True) + juristic_person() + flag(True) + postal_address()


def address_bare():
    return flag(False) + flag(False) + flag(False)


# ---- Payment methods: type, name, info; a credit card adds its fields.
def payment_method():
    return u8(0) + s1("INVOICE") + opt_s1("30 days net")


def credit_card():
    return (u8(1) + s1("ECA") + opt_s1(None) + opt_s1("Business card") + i32(2029) + i32(11) +
            opt_s1("Kim Meier") + opt_s1("5400 XXXX XXXX 0004") + opt_s1("KMQ"))


def credit_card_bare():
    return u8(1) + s1("VIS") + opt_s1(None) + opt_s1(None) + i32(2030) + i32(1) + opt_s1(None) + opt_s1(None) + opt_s1(None)


# ---- Remote user and suggestions.
def suggestion(name, dept, art, color):
    return s1(name) + u32(dept) + u32(art) + (flag(False) if color is None else flag(True) + u32(color))


def remote_user():
    return (flag(True) + natural_person() + opt_s1("Kim Meier") + flag(True) + blob(b"session-secret-bytes") +
            u8(3) + opt_data1(b"W2") + opt_data1(b"pm-1") + opt_data1(b"addr-7") + opt_data1(b"addr-8") +
            flag(True) + u32(2) + u32(17) + u32(4711) +
            u32(2) + suggestion("Cordless Drill", 3, 17, 0xFF8800) + suggestion("Nail", 3, 18, None) +
            u8(1) + consignment() + u8(2) + building(True) + building(False))


def remote_user_empty():
    return (flag(False) + flag(False) + flag(False) + u8(0) + flag(False) + flag(False) + flag(False) + flag(False) +
            flag(False) + u32(0) + u32(0) + u8(0) + u8(0))


def remote_user_old_2_50():
    return flag(True) + s1("kim") + s1("old-secret")


# ---- Warehouse, currency, physical store. The store's page here is a stand-in the tests read themselves:
# a type byte and a 1-byte-length text.
def f64(v): return struct.pack("<d", v)


def warehouse(ident, name): return data1(ident) + opt_s1(name)
def currency(iso, name, rate): return s1(iso) + opt_s1(name) + f32(rate)


def store(has_location, coords, warehouse_id, active=True):
    body = s1("Bahnhofstrasse 1, 8001 Zürich") + flag(has_location)
    if has_location:
        body += b"".join(f64(c) for c in coords)
    return body + s1("Store Zürich") + u8(0) + s1("page") + opt_data1(warehouse_id) + flag(active)


# ---- Article position: kind 0, quantity, article id (the key is not part of the record).
def article_position(number, article): return u8(0) + u32(number) + u32(article)


FIXTURES = {
    "article_position": article_position(5, 258),
    "warehouse": warehouse(b"W1", "North"),
    "warehouse_no_name": warehouse(b"\x00\xff", None),
    "currency": currency("CHF", "Franken", 0.8),
    "currency_no_name": currency("EUR", None, 1.0),
    "store": store(True, [47.37, 8.54, 47.36, 8.53, 47.38, 8.55], b"W2"),
    "store_zero_location": store(True, [0, 0, 0, 0, 0, 0], None, False),
    "store_latitude_zero": store(True, [0, 8.54, 0, 0, 0, 0], b"W1"),
    "store_no_location": store(False, [], b"W3"),
    "stock_locked_empty": stock_full(0x01, []),
    "stock_mixed": stock_full(0x00, [(5, 0), (-2, 0), (7, 3)]),
    "stock_unlimited": stock_full(0x02, [(5, 0), (-1, 0)]),
    "stock_large": stock_full(0x00, [(30000, 30000), (10000, 10000)]),
    "stock_sum_32766": stock_full(0x00, [(32000, 32000), (766, 766), (5, 5)]),
    "stock_all_unknown": stock_full(0x00, [(-2, -2), (-2, -2)]),
    "stock_negative": stock_full(0x00, [(-5, 0), (3, 0)]),
    "stock_compact": stock_compact([10, 254, 255]),
    "stock_compact_counted": stock_compact([10, 254, 20]),
    "value_bool_single": value_single(flag, True),
    "value_int_multi": value_multi(u32, 5, [(b"A", 7), (b"B", 9), (b"B", 11)]),
    "value_int_multi_empty": value_multi(u32, 5, []),
    "value_short_multi": value_multi(u16, 1, [(b"W2", 6)]),
    "value_byte_multi": value_multi(u8, 255, [(b"W1", 20)]),
    "value_bool_multi": value_multi(flag, False, [(b"W1", True)]),
    "person": person(),
    "person_natural": natural_person(),
    "person_juristic": juristic_person(),
    "postal_address": postal_address(),
    "building": building(True),
    "building_bare": building(False),
    "consignment": consignment(),
    "address": address(),
    "address_bare": address_bare(),
    "payment_method": payment_method(),
    "credit_card": credit_card(),
    "credit_card_bare": credit_card_bare(),
    "remote_user": remote_user(),
    "remote_user_empty": remote_user_empty(),
    "remote_user_old_2_50": remote_user_old_2_50(),
    "suggestion": suggestion("Cordless Drill", 3, 17, 0xFF8800),
    "suggestion_no_color": suggestion("Nail", 3, 18, None),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, content in FIXTURES.items():
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
