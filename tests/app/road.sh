#!/usr/bin/env bash
# The main road against the demo servers, through the executable, on a fresh data directory: the first start
# (shop list, login, first sync with progress, main tabs), then the second start with an update by hand. The
# driver scripts check the screens as they go (expect, wait); this script checks the printed view trees.
#   road.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4
rm -rf "$out"; mkdir -p "$out"
. "$src/tools/demo-server/start.sh"
start_demo_server "$server_bin" "$out/port" || { echo "road: the demo server did not start" >&2; exit 1; }
port=$demo_server_port
export ROAD_OUT=$out SHOPCLIENT_HOME=$out/home
# Texts whose misfit is a known fault of a screen awaiting its mend ('expect fitted' prints them instead).
export SHOPCLIENT_KNOWN_UNFITTED=$src/tests/app/known-unfitted.txt
# An English-speaking device, whatever this machine's language (as scripts/run drives it).
unset LC_ALL LC_MESSAGES LC_NUMERIC
export LANG=en_US.UTF-8 LANGUAGE=en
"$app" --sync-port "$port" --drive "$src/tests/app/data/road-first.txt" >"$out/first.log" 2>&1 || { cat "$out/first.log"; exit 1; }
"$app" --sync-port "$port" --drive "$src/tests/app/data/road-second.txt" >"$out/second.log" 2>&1 || { cat "$out/second.log"; exit 1; }

fail() { echo "road: $1" >&2; echo "--- first" >&2; cat "$out/first.log" >&2; echo "--- second" >&2; cat "$out/second.log" >&2; exit 1; }
has() { grep -qF -- "$2" "$out/$1.log" || fail "$1 start: the tree lacks: $2"; }
# The shop list, both shops, the title.
has first 'UILabel (10 0 280 44) text="Demo-Shop"'
has first 'text="Boutique de démonstration"'
has first 'text="Choose a shop"'
# The login form in the shop's language, with what was typed, "remember password" switched on and the login
# button in the bar.
has first 'text="demo" placeholder="Pflichtfeld" label="username"'
has first 'text="Passwort merken"'
has first 'ZDRButton (0 0 126 30)'
# The sync screens themselves pass too quickly against the local server for their trees to be checked here
# (MainRoadTest and the sync screen's own tests check them); the scripts wait for their notifications.
# The main tabs, with the catalogue tab's configured title, after the first sync and at the second start.
has first 'UITabBar (0 499 320 49)'
has first 'text="Katalog"'
has second 'text="Katalog"'
# The catalogue tab: the root department's table with its children.
has first 'label="Handwerkzeuge"'
has second 'label="Elektrowerkzeuge"'
# The second start goes straight on.
if grep -q 'text="Choose a shop"' "$out/second.log"; then fail "the second start showed the shop list again"; fi
for f in 1-shops 2-login 3-sync 4-tabs 5-second-start 6-update 7-after-update; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "road: passed"
