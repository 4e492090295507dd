#!/usr/bin/env bash
# The shop's reason for refusing an order, given in English, read in German: the spirit level alone goes into the
# basket at the demo shop's first edition; the shop is told (on its loopback control) to serve its later edition,
# without the spirit level; after an update by hand the checkout asks for the summary and the shop refuses it.
#   shop-reason-german.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-reason-german "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/shop-reason-german" 2 basket summary shop-reason-german-1-alert
echo "shop-reason-german: passed ($device, pictures in $out)"
