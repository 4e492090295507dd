#!/usr/bin/env python3
"""Names every text of a walk's log (see walk.sh) that says something wrong, one line each:
    SCREEN: KIND: "TEXT" (CLASS)
    flag-texts.py --shop de|fr [--tables DIR] LOG
KIND is one of: key (a string table's key shown raw), placeholder (a format's specifier left in), value ("(null)",
"nan", "inf", a negative zero), english (an English word of the interface on a German or French screen, or one the
driver lists as untranslated), separator (a number with the other language's decimal mark), currency (a currency
not the shop's), date (1970, year 1, or a month or day named in another language), twice (the same longer text
shown by two different kinds of view on one screen: worth a look), spacing (on the French shop, a ":", ";", "?" or
"!" without the no-break space before it, which keeps it from starting a line), spelling (on the German shop, which
sells in Germany, a word in its Swiss spelling: "ss" where German writes "ß", as "Strasse", "vergrössern",
"Schliessen"), country (on the German shop, a Swiss telephone number "+41 ..." or company number "CHE-...": its
contact, imprint and stores are in Germany; on the Swiss shop, a German one, "+49 ..." or "HRB ...", its company
being in Zurich; the maker's own numbers, which its contact list gives, excepted),
apostrophe (on the French shop, the typographic apostrophe "’" where its texts write "'"), failed (a step of the
walk the driver could not take: the screen after it may not be the one named). Exit status 1 when anything but
"twice" is flagged. The currency chooser lists the shop's other currencies by right."""
import argparse
import os
import re
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--shop", required=True, choices=["de", "fr"])
parser.add_argument("--tables", default=os.path.join(os.path.dirname(__file__), "../../../data/demo"))
parser.add_argument("log")
args = parser.parse_args()

STRING_LINE = re.compile(r'^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')


def read_table(language):
    table = {}
    path = os.path.join(args.tables, f"{language}.lproj", "Localizable.strings")
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = STRING_LINE.match(line)
                if m:
                    table[m.group(1)] = m.group(2)
    except OSError:
        pass
    return table


tables = {lang: read_table(lang) for lang in ("de", "fr", "en")}
keys = set().union(*[set(t) for t in tables.values()])
# A key is shown raw when a screen shows it where its table holds another text (a key whose text is itself, as
# "OK", is no fault).
own = tables[args.shop]
raw_keys = {k for k in keys if own.get(k, None) != k and re.search(r"[a-z][A-Z_.]|^[a-z]+$", k)}

PLACEHOLDER = re.compile(r"%(\d+\$)?[-+ #0]*\d*(\.\d+)?(l|ll|h|z)?[@dDiuUxXoOfeEgGcsSp]|\{\d+\}|%%")
VALUES = re.compile(r"\(null\)|\bnull\b|\bnil\b|\bNaN\b|\bnan\b|\binf\b|\bundefined\b|-0[,.]00\b|^-0$")
# Words of the interface that an English screen shows and a German or French one must not.
ENGLISH = {"Cancel", "Done", "Back", "Edit", "Delete", "Save", "Search", "Loading", "Loading...", "Price", "Total",
           "Order", "Orders", "Basket", "Cart", "Settings", "Close", "Yes", "No", "Error", "Please", "Available",
           "Stock", "Today", "Tomorrow", "Account", "Logout", "Login", "Log in", "Log out", "Currency", "Language",
           "Quantity", "Amount", "Send", "Share", "Open", "More", "Details", "Information", "Contact", "About",
           "Delivery", "Address", "Date", "Name", "Password", "Username", "Remember", "Lists", "List", "Favorites",
           "Favourites", "Documents", "Suppliers", "Stores", "Store", "Gallery", "Video", "Videos", "Media", "Sync",
           "Update", "Add", "Remove", "New", "OK?", "Next", "Previous", "Continue", "Checkout", "Summary", "Terms",
           "Imprint", "Help", "Shop", "Choose", "Select", "Retry", "Offline", "Call", "Mail", "Email", "Phone",
           "Directions", "Opening hours", "per", "piece", "pieces", "incl.", "excl.", "VAT", "empty", "Empty",
           "No results", "Nothing found", "of", "and", "the", "Sunday", "Monday", "Tuesday", "Wednesday",
           "Thursday", "Friday", "Saturday", "January", "February", "March", "April", "May", "June", "July",
           "August", "September", "October", "November", "December"}
# A word the shop's own table uses is a word of its language too ("Information", "Shop", "Contact", "Total").
ENGLISH -= {w for text in own.values() for w in re.findall(r"[A-Za-zÀ-ÿ.]+", text)}
ENGLISH -= {"Shop", "Name", "Information", "Video", "Videos", "Mail", "Media", "Details", "Contact", "Date",
            "Documents", "Total", "Terms"} if args.shop == "fr" else {"Shop", "Name", "Information", "Video", "Mail",
                                                                      "Media", "Details", "Stock", "Update", "per"}
MONTHS = {
    "de": {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
           "November", "Dezember", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    "fr": {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
           "novembre", "décembre", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
}
OTHER_MONTHS = {"de": MONTHS["fr"] | {"January", "February", "March", "May", "June", "July", "October",
                                      "December", "Monday", "Tuesday", "Friday", "Sunday"},
                "fr": MONTHS["de"] - {"August", "September", "November", "April"} |
                {"January", "February", "March", "May", "June", "July", "October", "December", "Monday", "Sunday"}}
DOT_DECIMAL = re.compile(r"(?<![\d.,])\d{1,3}(?:,\d{3})*\.\d{2}(?![\d.])")
BAD_YEAR = re.compile(r"\b1970\b|\b0001\b|\b\d{1,2}\.\d{1,2}\.0*1\b|\b\d{1,2}/\d{1,2}/0*1\b|"
                      r"\b(?:%s) 0*1\b|\b01\.01\.70\b" % "|".join(MONTHS["de"] | MONTHS["fr"]))
CURRENCIES = re.compile(r"\bEuro\b|\bEUR\b|€|\bCHF\b|\bFr\.|\bUSD\b|\$|£|\bGBP\b")
SHOP_CURRENCY = {"de": {"Euro", "EUR", "€"}, "fr": {"CHF", "Fr.", "Euro", "EUR", "€"}}

# French sets a no-break space (U+00A0 or the narrow U+202F) before the high signs; an address ("https://") and a
# time ("12:30") are no sentence signs.
FRENCH_HIGH_SIGN = re.compile(r"(?<![\u00a0\u202f])[:;?!](?!//)(?<!\d:(?=\d))")
# Stems that German writes with "ß" and Swiss German with "ss" (not "Masse", the mass, nor "Messe").
SWISS_SS = re.compile(r"(?i)(?:strasse|grösse|grösser|gross(?!ist)|schliess|fuss|weiss|ausser|heiss|süss|grüss|"
                      r"gemäss|mäss|massband|massstab|\bmass\b|spass|fliess|giess|stoss|bloss)")
# The German shop sells in Germany: a Swiss telephone or company number on its screens is another country's data.
SWISS_NUMBER = re.compile(r"\+41[\s\d]|\bCHE-\d")
# The Swiss shop's company is in Zurich: a German telephone or company number on its screens is the German shop's.
GERMAN_NUMBER = re.compile(r"\+49[\s\d]|\bHRB\s?\d")


def maker_values():
    """The maker's contact values (its own, wherever it is), from the contact lists of the string tables' folders."""
    values = set()
    for language in ("de", "fr", "en"):
        try:
            with open(os.path.join(args.tables, f"{language}.lproj", "quorvane.plist"), encoding="utf-8") as f:
                values |= set(re.findall(r"<string>([^<]*)</string>", f.read()))
        except OSError:
            pass
    return values


MAKER = maker_values()
SHOWN = re.compile(r'^"((?:[^"\\]|\\.)*)" (\S+) \(')
flags, screen, section = [], "start", None
seen_on_screen = {}


def flag(kind, text, cls=""):
    flags.append((screen, kind, text, cls))


def judge(text, cls):
    words = re.findall(r"[A-Za-zÀ-ÿ.]+", text)
    if text in raw_keys:
        flag("key", text, cls)
    if PLACEHOLDER.search(text):
        flag("placeholder", text, cls)
    if VALUES.search(text):
        flag("value", text, cls)
    english = [w for w in words if w in ENGLISH] + ([text] if text in ENGLISH else [])
    # The shop list comes before any shop: it speaks the device's language, English too.
    if english and not text.isupper() and screen != "shops":
        flag("english", f"{text}   [{', '.join(sorted(set(english)))}]", cls)
    if DOT_DECIMAL.search(text):
        flag("separator", text, cls)
    for m in CURRENCIES.finditer(text):
        if m.group(0) not in SHOP_CURRENCY[args.shop] and screen != "info_currency":
            flag("currency", text, cls)
    if BAD_YEAR.search(text) and re.search(r"\d", text):
        flag("date", text, cls)
    if any(w in OTHER_MONTHS[args.shop] for w in words):
        flag("date", text, cls)
    if args.shop == "fr" and screen != "shops" and FRENCH_HIGH_SIGN.search(text):
        flag("spacing", text, cls)
    if args.shop == "de" and screen != "shops" and SWISS_SS.search(text):
        flag("spelling", text, cls)
    if args.shop == "de" and SWISS_NUMBER.search(text) and text not in MAKER:
        flag("country", text, cls)
    if args.shop == "fr" and GERMAN_NUMBER.search(text) and text not in MAKER:
        flag("country", text, cls)
    if args.shop == "fr" and "\u2019" in text:
        flag("apostrophe", text, cls)


with open(args.log, encoding="utf-8", errors="replace") as f:
    for line in f:
        line = line.rstrip("\n")
        if line.startswith("screen "):
            screen, section = line[len("screen "):], None
            seen_on_screen = {}
            continue
        if line.startswith("--- "):
            section = line[4:]
            continue
        if section == "shown":
            m = SHOWN.match(line)
            if not m:
                continue
            text = m.group(1).replace('\\"', '"').replace("\\n", "\n")
            cls = m.group(2)
            judge(text, cls)
            if len(text) > 3 and not re.fullmatch(r"[\d\s.,%:-]+", text):
                seen_on_screen.setdefault(text, set()).add(cls)
                if len(seen_on_screen[text]) == 2:
                    flag("twice", text, "/".join(sorted(seen_on_screen[text])))
        elif section == "untranslated" and line.strip():
            screen = "(whole walk)"
            flag("english", line, "untranslated")
        elif ": " in line and ("script" in line.split(":")[0] or line.startswith("stdin")):
            flag("failed", line, "driver")

serious = False
for screen_name, kind, text, cls in flags:
    print(f"{screen_name}: {kind}: \"{text}\" ({cls})")
    serious = serious or kind not in ("twice",)
sys.exit(1 if serious else 0)
