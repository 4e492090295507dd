#!/usr/bin/env bash
# A shopping list put into the basket after the shop changed its catalogue: the claw hammer, the screwdriver set
# and the spirit level saved as the list "Werkzeug" at the demo shop's first edition, the basket emptied; the shop
# is told (on its loopback control) to serve its later edition (the hammer three euro dearer, the spirit level
# gone, the screwdriver set sold out); after an update by hand the list's rows show the hammer at its new price
# and the spirit level as no longer offered, whose cart button says that nothing went into the basket; the list
# put into the basket names the spirit level as not taken while the basket holds the hammer at the catalogue's
# new price and the screwdriver set.
#   list-later-edition.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey list-later-edition "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/list-later-edition" 2 saved after list-later-edition-1-list \
  list-later-edition-2-gone-line list-later-edition-3-not-taken list-later-edition-4-basket
echo "list-later-edition: passed ($device, pictures in $out)"
