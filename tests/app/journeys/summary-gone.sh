#!/usr/bin/env bash
# An article the shop stopped offering, still in the basket at the checkout, on the phone and the tablet: the
# drill, the screwdriver set and the spirit level go into the basket at the demo shop's first edition; the shop
# is told (on its loopback control) to serve its later edition, without the spirit level; after an update by hand
# the summary bills the other two and names the spirit level's line at nothing.
#   summary-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey summary-gone "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/summary-gone" 2 basket summary summary-gone-1-summary
echo "summary-gone: passed ($device, pictures in $out)"
