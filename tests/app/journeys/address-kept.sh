#!/usr/bin/env bash
# The addresses-kept journey, through the executable against the demo servers, on one data directory for three
# starts: a delivery address added in the account's address list (first start) is still there after the restart,
# and still offered once beside the shop's addresses when the checkout's delivery information came; the order is
# sent to it while one of the shop's addresses is changed (second start); after another restart the shop lists it,
# and it is offered once, and the changed address keeps its change (third start).
# On the phone or the tablet.
#   address-kept.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey address-kept "$server_bin" "$src" "$out" "$device"

# How often a row of the tree printed after the echoed marker (up to the next marker) shows the address.
shown() {
  awk -v m="rows: $2" '$0 ~ m {on=1; next} /^rows: / {on=0} on' "$1" | grep -c "$3" || true
}

journeys=$src/tests/app/journeys/address-kept
for run in 1 2 3; do
  "$app" --sync-port "$demo_server_port" --drive "$journeys/address-kept-$run.txt" >"$out/start-$run.log" 2>&1 \
    || fail "start $run failed" "$out/start-$run.log"
done
site='label="Site office\\nSeestrasse 3\\n8640 Rapperswil"'
[ "$(shown "$out/start-2.log" "after the shop's list" "$site")" = 1 ] || fail "the added address once beside the shop's expected" "$out/start-2.log"
[ "$(shown "$out/start-3.log" "held by the shop" "$site")" = 1 ] || fail "the address the shop holds once expected" "$out/start-3.log"
for f in address-kept-1-added address-kept-2-after-restart address-kept-3-checkout address-kept-4-held-by-the-shop; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "address-kept: passed"
