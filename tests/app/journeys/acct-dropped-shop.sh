#!/usr/bin/env bash
# The account's shop row for a shop the server's list no longer offers, on the phone and the tablet: logged in at
# the demo shop, the shop's list is changed at the server (its loopback control) to offer the French shop and a
# third one instead. An update asks whether to choose the shop anew; declined, the account tab's shop row says the
# shop in use is no longer offered, not an empty or stale shop (acct-dropped-shop/1-before.txt, 2-dropped.txt).
#   acct-dropped-shop.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey acct-dropped-shop "$server_bin" "$src" "$out" "$device"
parts_around "$app" "$src/tests/app/journeys/acct-dropped-shop" "demo/shop-list?drop=1&add9=Werkzeug-Shop" 1-before \
  2-dropped acct-dropped-shop-1-account
echo "acct-dropped-shop: passed ($device, pictures in $out)"
