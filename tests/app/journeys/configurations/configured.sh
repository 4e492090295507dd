#!/usr/bin/env bash
# A journey under one of the demo bundle's further shop configurations (data/demo/demoShop<Name>.xml: the demo
# shop with switches turned on that the plain demo shop leaves off), the application's "debug" switch, or both
# joined by "+" (see bundle.sh). The script's first line names it:
#   # configuration: demoShopNavBar
# The journey runs as journey.sh runs one (the demo servers, a fresh English-speaking phone or tablet; a line
# "# Device locale: fr_CH" in the script's comment makes the device speak that language in that country, a line
# "# Sync trouble: drip=1&piece=256&pause=10" has the demo shop answer every sync so, see sync_trouble), on a copy
# of the demo bundle in which the demo shop's configuration is that one, so that choosing "Demo-Shop" from the shop
# list reaches what the switches change. By hand: the same copy made by tests/app/journeys/configurations/bundle.sh.
#   configured.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR SCRIPT phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 script=$4 device=$5 out=$6
configuration=$(sed -n '1s/^# configuration: *//p' "$script")
[ -n "$configuration" ] || { echo "configured: $script names no configuration on its first line" >&2; exit 1; }
. "$src/tests/app/journeys/helpers.sh"
open_journey configured "$server_bin" "$src" "$out" "$device"
locale=$(sed -n 's/^# Device locale: \([a-z][a-z]_[A-Z][A-Z]\)$/\1/p' "$script" | head -n 1)
if [ -n "$locale" ]; then export LANGUAGE=${locale%_*} LANG=$locale.UTF-8; fi
trouble=$(sed -n 's/^# Sync trouble: *//p' "$script" | head -n 1)
if [ -n "$trouble" ]; then sync_trouble "$trouble"; fi
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" "$configuration" "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration $configuration"
# Journeys reach the loopback host only: a web address the configuration names for a page the application fetches
# (the directions to a store) is moved to the demo server.
sed -i "s|https://maps.example.org/|http://127.0.0.1:$demo_server_port/|g" "$SHOPCLIENT_BUNDLE/demoShop.xml"
# The opening's scripts are found beside the journeys.
ln -s "$src/tests/app/journeys/opening" "$out/opening"
cp "$script" "$out/journey.txt"
"$app" --sync-port "$demo_server_port" --drive "$out/journey.txt" >"$out/journey.log" 2>&1 || { cat "$out/journey.log"; exit 1; }
echo "journey: passed ($(basename "$script") under $configuration on the $device, pictures in $out)"
