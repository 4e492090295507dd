#!/usr/bin/env bash
# A favourite the shop stopped offering: the drill and the spirit level marked at the demo shop's first edition;
# the shop is told (on its loopback control) to serve its later edition, without the spirit level; after an update
# by hand the favourites tab still lists both: the drill at its price, the spirit level as no longer offered, and
# its cart button says so and puts nothing into the basket.
#   acct-favourite-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey acct-favourite-gone "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/acct-favourite-gone" 2 marked after acct-favourite-gone-1-favourites \
  acct-favourite-gone-2-tapped
echo "acct-favourite-gone: passed ($device, pictures in $out)"
