#!/usr/bin/env bash
# A later edition of the catalogue reaches open screens, on the phone and the tablet: the hand tools department is
# open at the demo shop's first edition; the demo shop is told (on its loopback control) to serve its later
# edition (the department renamed, the claw hammer dearer, the spirit level gone); an update by hand brings it,
# and the open list, the catalogue's tile and the department opened again show the new edition.
#   edition.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey edition "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/edition" 2 held synced edition-1-department edition-2-catalogue
echo "edition: passed ($device, pictures in $out)"
