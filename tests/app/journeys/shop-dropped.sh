#!/usr/bin/env bash
# The chosen shop dropped from the server's shop list, on the phone and the tablet: logged in at the demo shop
# with the drill in the basket, the shop's list is changed at the server (its loopback control) to name the French
# shop alone. An update asks whether to choose the shop anew; declined, the next update asks again (the demo shop
# is still not offered); accepted, the choice lists the French shop alone, and once it is synced the screens speak
# French and the basket holds the drill at the French shop's price.
#   shop-dropped.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-dropped "$server_bin" "$src" "$out" "$device"
parts_around "$app" "$src/tests/app/journeys/shop-dropped" "demo/shop-list?drop=1" 1-before 2-dropped \
  shop-dropped-1-question shop-dropped-2-choice shop-dropped-3-french-basket
echo "shop-dropped: passed ($device, pictures in $out)"
