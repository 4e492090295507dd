#!/usr/bin/env python3
"""Writes the byte layouts of the catalogue records and the local profile as fixture files, independently of
the C++ writer, so that the record tests read bytes that our own code did not produce.

Run from anywhere: python3 tests/model/write_record_fixtures.py  (writes tests/model/fixtures/*.bin)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def u32(v): return struct.pack("<I", v)
def i64(v): return struct.pack("<q", v)
def f32(v): return struct.pack("<f", v)
def s1(t): b = t.encode(); return u8(len(b)) + b
def s2(t): b = t.encode(); return u16(len(b)) + b
def data(b): return u8(len(b)) + b
def flag(v): return u8(1 if v else 0)
def opt_u32(v): return flag(False) if v is None else flag(True) + u32(v)


def article():
    return (s1("Cordless Drill") + s1("4000017") + s1("18 V, two batteries") + s1("Ferrum Tools") +
            flag(True) + s1("4006381333931") + flag(True) + s1("FT-18-2B") + s1("piece") +
            opt_u32(701) +
            u8(1) + u8(20) + u8(1) + data(b"W2") + u8(5) +       # maximum per order: default 20, W2 -> 5
            opt_u32(None) +
            u8(0) + u16(2) +                                     # quantity step 2 everywhere
            u32(17) + opt_u32(3))


def article_plain():
    # All four flags NO.
    return (s1("Nail") + s1("") + s1("") + s1("") + flag(False) + flag(False) + s1("box") + flag(False) +
            u8(0) + u8(255) + flag(False) + u8(0) + u16(1) + u32(0) + flag(False))


def department():
    return (s1("Power\u00adtools") + opt_u32(1) + u32(3) + u32(17) + u32(18) + u32(19) + u32(0) +
            opt_u32(None) + u8(2) + u8(1) + u32(3) + u8(1) + data(b"W2") + u32(1) + u8(0) + flag(True) +
            flag(False))


def price_plain(vat=190, value=1999, ptype=0): return u8(ptype) + u8(vat) + u32(value)
def price_rebate(): return u8(2) + u8(190) + u32(1499) + u32(1999) + flag(True) + s1("Spring sale")
def price_scale():
    return u8(3) + u8(70) + u32(1000) + u8(2) + u16(10) + u32(900) + u16(100) + u32(800)


def price_warehouse():
    return (u8(4) + u8(0) + price_plain() + flag(True) + u32(100) +
            u8(3) + flag(False) + flag(True) + price_rebate() + flag(True) + price_scale() +
            u8(2) + flag(True) + u32(250) + flag(False))


def shop():
    return (u8(3) + s1("CHF") + flag(True) + s1("Franken") + f32(0.8) +
            s1("EUR") + flag(False) + f32(1.0) + s1("USD") + flag(True) + s1("Dollar") + f32(1.0) +
            u8(2) + u32(7) + flag(True) + i64(1700000000000) + flag(True) + s1("tomorrow") + u8(1) +
            u32(8) + flag(False) + flag(False) + u8(3) +
            u8(2) + u32(1) + u32(900) +
            u8(2) + data(b"W1") + flag(True) + s1("North") + data(b"W2") + flag(False))


def shop_key():
    return u32(2) + s2("de") + s2("CH")


def shop_record():
    return u32(2) + s1("Demo Shop Schweiz") + s1("CH") + s1("de") + s1("shop_ch")


def profile_current():
    return (s2("de") + s2("shop_ch") + u32(2) + u32(1) +
            flag(False) + flag(True) + data(b"addr-7") + flag(True) + data(b"dhl") + flag(False) +
            u32(2) + u32(1) + s2("de") + s2("DE") + u32(2) + s2("de") + s2("CH") + u32(1))


def profile_current_with_currency_code():
    # The chosen currency's code after the last field of earlier versions.
    return profile_current() + s1("USD")


def profile_old_2_100():
    return s2("2") + u32(100) + flag(True) + s1("anna") + flag(True) + s1("secret") + b"ignored tail"


def profile_old_2_6():
    return s2("2") + u32(6) + flag(False) + s2("bert")


def profile_old_2_6_password():
    return s2("2") + u32(6) + flag(True) + s2("bert") + flag(True) + s2("pw6")


def profile_old_1_6():
    return s2("1.6") + b"anything"


def profile_old_2_50():
    return s2("2") + u32(50) + flag(True) + s1("not read")


FIXTURES = {
    "article.bin": article(),
    "article_plain.bin": article_plain(),
    "department.bin": department(),
    "price_plain.bin": price_plain(),
    "price_rebate.bin": price_rebate(),
    "price_scale.bin": price_scale(),
    "price_warehouse.bin": price_warehouse(),
    "shop.bin": shop(),
    "shop_key.bin": shop_key(),
    "shop_record.bin": shop_record(),
    "profile_2_170.bin": profile_current(),
    "profile_2_170_currency.bin": profile_current_with_currency_code(),
    "profile_old_2_100.bin": profile_old_2_100(),
    "profile_old_2_6.bin": profile_old_2_6(),
    "profile_old_2_6_password.bin": profile_old_2_6_password(),
    "profile_old_1_6.bin": profile_old_1_6(),
    "profile_old_2_50.bin": profile_old_2_50(),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, payload in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(payload)
