#!/usr/bin/env bash
# A sync takes out the department that is open, on the phone and the tablet: the hand tools department is open at
# the demo shop's first edition; the demo shop is told (on its loopback control) to serve the edition without it;
# an update by hand brings that, and the open list keeps no row that leads to an article or puts one into the
# basket: it says the department is no longer in the catalogue. Back on the catalogue its tile is gone.
#   department-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey department-gone "$server_bin" "$src" "$out" "$device"
parts_around_edition "$app" "$src/tests/app/journeys/department-gone" 3 held synced department-gone-1-list department-gone-2-catalogue
echo "department-gone: passed ($device, pictures in $out)"
