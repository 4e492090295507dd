#!/usr/bin/env bash
# A shop renamed at the server while it is the chosen one, on the phone and the tablet: logged in at the demo
# shop, whose account row names it "Demo-Shop"; the shop's list is changed at the server (its loopback control)
# to call it "Werkzeug-Shop Nord"; after an update by hand the account row and the shop choice give the new name,
# with no question and the demo shop still chosen.
#   shop-renamed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-renamed "$server_bin" "$src" "$out" "$device"
parts_around "$app" "$src/tests/app/journeys/shop-renamed" "demo/shop-list?name1=Werkzeug-Shop%20Nord" 1-before 2-renamed \
  shop-renamed-1-account shop-renamed-2-choice
echo "shop-renamed: passed ($device, pictures in $out)"
