#!/usr/bin/env bash
# list-later-edition.sh in the French shop with the Swiss franc chosen: the list "Atelier" of the hammer, the
# screwdriver set and the spirit level, put into the basket after the later edition, in French and in francs.
#   list-later-edition-french.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey list-later-edition-french "$server_bin" "$src" "$out" "$device"
# The totals name the franc by its code on the phone and by its name on the tablet.
if [ "$device" = tablet ]; then export JOURNEY_FRANC="Franc suisse"; else export JOURNEY_FRANC=CHF; fi
parts_around_edition "$app" "$src/tests/app/journeys/list-later-edition-french" 2 saved after \
  list-later-edition-french-1-list list-later-edition-french-2-gone-line list-later-edition-french-3-not-taken \
  list-later-edition-french-4-basket
echo "list-later-edition-french: passed ($device, pictures in $out)"
