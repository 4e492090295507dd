#!/usr/bin/env python3
"""Writes the driver script of one walk (see walk.sh) to standard output:
    walk-script.py SHOP LANGUAGE DEVICE OUT_DIR
SHOP is the shop's language ("de" the Demo-Shop, "fr" the Swiss shop), LANGUAGE the device's, DEVICE phone or
tablet; the pictures go to OUT_DIR. Each screen is introduced by a line "screen NAME" in the log, then the texts
in sight ("--- shown"), the view tree ("--- tree"); the words shown in English for lack of a translation come once
at the end ("--- untranslated")."""
import os
import sys

shop, language, device, out = sys.argv[1:5]
# The shop's name in the list, the words of its buttons and rows the walk presses, its power tools' department and
# an article of it.
shops = {"de": ("Demo-Shop", "Anmelden", "Akkubohrer 18 V", "Suchen", "Konto beantragen", "Zur Kasse", "Abmelden",
                "Zurück", "Elektrowerkzeuge"),
         "fr": ("Boutique de démonstration", "Se connecter", "Perceuse-visseuse 18 V", "Rechercher",
                "Demander un compte", "Commander", "Se déconnecter", "Retour", "Électroportatif")}
name, login, article, search, apply, checkout, logout, back, department = shops[shop]
# The drill week, the article list the drill's detail links to, by its title in the shop's catalogue.
week = {"de": "Bohrwoche", "fr": "Semaine de la perceuse"}[shop]
other = shops["fr" if shop == "de" else "de"][0]
# The shop's information pages the walk opens from its information overview, by their titles in the shop's
# catalogue (the about page, the service page, the page of its store with the opening hours).
info_pages = {"de": ("Über uns", "Service", "Besuchen Sie uns"), "fr": ("À propos", "Service", "Nous rendre visite")}[shop]
# A street the place search finds in two towns of the shop's country and the answer chosen, as the search names
# it in the shop's language, where twelve of the shop's stores are in sight; the first along it opens its page.
# A town where the shop has no store, in the other shop's country.
elsewhere = {"de": "Zürich", "fr": "Berlin"}[shop]
street, street_answer = {"de": ("Bahnhofstraße", "Bahnhofstraße, 10115 Berlin, Deutschland"),
                         "fr": ("Bahnhofstrasse", "Bahnhofstrasse, 8001 Zürich, Suisse")}[shop]


def shop_word(key):
    """A word of the string table of the shop's language, which the screens speak once the shop is chosen."""
    tables = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "data", "demo")
    table = shop
    with open(os.path.join(tables, f"{table}.lproj", "Localizable.strings"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(f'"{key}" = "'):
                return line.split(" = ", 1)[1].strip().rstrip(";").strip('"')
    raise SystemExit(f"walk-script.py: no {key} in the {table} string table")

word = article.split()[0].split("-")[0]
basket_x = 738 if device == "tablet" else 290

lines = []
say = lines.append


def settle():
    say("wait condition idle 15")
    say("wait condition loaded 10")
    say("wait condition pictures 20")


def look(title, *actions, settled=True):
    """Names the screen, does what reaches it (so that its failure is named with it), then prints what it shows
    and takes its picture."""
    look.count += 1
    say(f"echo screen {title}")
    for action in actions:
        say(action)
    if settled:
        settle()
    # The picture first: it waits until what the window shows has settled, so the texts printed are those seen.
    say(f"screenshot {out}/{look.count:02d}-{title}.png")
    say("echo --- shown")
    say("shown")
    say("echo --- tree")
    say("tree")


look.count = 0


# The opening: a device speaking the shop's language is given its shop; any other chooses it from the list.
if language != shop:
    look("shops", f'wait text "{name}" 20', "wait condition pictures 20", settled=False)
    say(f'tap text "{name}"')
look("login", "wait label username 20", "wait condition pictures 20", settled=False)
# Asking for an account leaves the application for the shop's web page: the question before, answered "no".
look("apply-for-account", f'tap text "{apply}"', "wait alert 5", settled=False)
say("alert 0")
say("wait label username 10")
say("tap label username")
say("type demo")
say("tap label password")
say("type demo-pass")
look("catalogue", f'tap button "{login}"', "wait notification syncFinished 60", "wait condition idle 30")
# The main taps: a department, an article into the basket, the article's detail and its stock.
look("department", f'tap label "{department}"', f'wait label "{article}" 10')
look("department-after-basket", f"tap at {basket_x} 148", "wait condition still 10")
for tab in range(0, 5):
    look(f"tab-{tab}", f"tab {tab}")
say("tab 0")
settle()
routes = [
    "catalog/article/detail/1", "catalog/article/detail/16", "catalog/article/detail/36",
    "catalog/article/zoomify/1_0", "documents", "stores/top", "suppliers", "search",
    "basket/detail", "list/savetolist", "favorites", "account/overview", "account/modify", "account/list/order",
    "account/list/lists", "account/detail/lists", "account/newList", "info/overview", "info/fromAccount",
    "info/terms", "info/deliverycost", "info/contact", "info/impressum", "info/impressumURL", "info/about",
    "info/lang", "info/currency", "info/location/contactAddress", "info/location/impressumAddress", "video",
    "gallery", "media", "checkout/chooserCell", "checkout/dateCell",
]
for route in routes:
    look(route.replace("/", "_").replace(",", "_"), f"open shopclient://{route}")
    if route == "catalog/article/detail/1":
        look("article-stock", "tap label availability")
        # The phone shows the stock as a screen of its own; the tablet in a popover over the detail, which a
        # person closes by a tap beside it (the driver's "back" would take the detail away with it).
        say("tap at 384 960" if device == "tablet" else "back")
        settle()
        # The article list of a content link takes its articles from the link's action: opened by its address
        # alone ("catalog/articlepage/...") it has none, so it is reached as a person reaches it, by the drill
        # week's line at the end of the detail (the steps the drill week's journeys take).
        link = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "journeys", "cat-drill-week",
                            f"link-{device}.txt")
        with open(link, encoding="utf-8") as steps:
            taps = [step.strip() for step in steps if step.strip() and not step.startswith("#")]
        look("catalog_articlepage", *taps, f'wait text "{week}" 10', f'wait label "{article}" 10')
        say("back")
        settle()
    if route == "stores/top":
        look("store-page", f'tap text "{shop_word("search_place")}"', f'type "{street}\\n"',
             f'wait text "{street_answer}" 10', f'tap text "{street_answer}"',
             f'wait text "{shop_word("x_stores_in_this_region").replace("%@", "12")}" 10', "tap tag 1",
             "wait condition idle 10", f'tap label "{shop_word("drive_info")}"')
        say("back")
        settle()
        # A town of the other shop's country, where this shop has no store: the map moves there and its label
        # counts none (it showed the count of where the map was until it had counted).
        look("stores-elsewhere", f'tap text "{shop_word("search_place")}"', f'type "{elsewhere}\\n"',
             f'wait text "{shop_word("no_stores_in_this_region")}" 10')
    if route == "info/overview":
        for page in info_pages:
            look("info-page-" + page.lower().replace(" ", "-"), f'tap text "{page}"')
            say("back")
            settle()
    if route == "search":
        look("search-hits", f'tap text "{search}"', f'type "{word}\\n"')
    if route != "basket/detail":  # a tab of its own: nothing to go back from
        say("back")
    settle()
# The checkout's first step from the basket, the question before another shop is chosen (answered with its
# first button), and last the logout's question answered with its last button, then the account and a department
# as someone logged out sees them.
look("checkout", "tab 2", f'tap button "{checkout}"')
# Left by its own button, as a person leaves it (the driver's "back" would take the screen away unasked).
say(f'tap button "{back}"')
settle()
look("other-shop-question", "open shopclient://info/lang", f'tap text "{other}"', "wait alert 5", settled=False)
say("alert 0")
settle()
say("back")
look("logout-question", "tab 4", f'tap text "{logout}"', "wait alert 5", settled=False)
say("alert 1")
look("logged-out")
look("logged-out-department", "tab 0", f'wait label "{article}" 10')
say("echo --- untranslated")
say("untranslated")
print("\n".join(lines))
