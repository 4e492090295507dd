#!/usr/bin/env bash
# A start at the French demo shop after its settings file went missing from the application (two starts on one
# data directory, the second on a copy of the bundle without it): the alert that the settings could not be read
# speaks French, the language of the screens it stands over, and the shop stays the French one.
#   start-shop-settings-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-shop-settings-gone "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-shop-settings-gone"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
bundle=$out/bundle
cp -a "$src/data/demo" "$bundle"
rm "$bundle/demoShopSwiss.xml"
SHOPCLIENT_BUNDLE=$bundle "$app" --sync-port "$demo_server_port" --drive "$parts/2-settings-gone.txt" >"$out/second.log" 2>&1 ||
  fail "the start without the settings failed" "$out/second.log"
has "$out/second.log" 'shop configuration "demoShopSwiss" not loaded' "the missing settings logged"
[ -s "$out/start-shop-settings-gone-alert.png" ] || fail "no picture start-shop-settings-gone-alert.png"
echo "start-shop-settings-gone: passed ($device, pictures in $out)"
