#!/usr/bin/env bash
# A sync that reprices the basket while the checkout stands at its summary, on the phone and the tablet: the claw
# hammer goes into the basket at the demo shop's first edition (Euro 18,99) and the checkout walks to the summary,
# which bills it at 18,99 and names no difference; the shop is told (on its loopback control) to serve its later
# edition, where the hammer costs 21,99; the application goes to the background while the summary is shown and
# comes back once the catalogue has expired (demoShopQuickExpiry), so the return's sync brings it under the
# summary, which stays. The summary then names the hammer's amount in the basket beside the bill's before Send,
# and the order sent is billed at the summary's total the user confirmed (24,89 with 5,90 delivery), never at a
# price the user was not shown.
#   bill-repriced.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey bill-repriced "$server_bin" "$src" "$out" "$device"
# The catalogue expires three seconds after a sync, so that a return from the background syncs it.
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopQuickExpiry "$out/bundle" ||
  fail "no bundle with the quick expiry"
export SHOPCLIENT_BUNDLE=$out/bundle
parts_around_edition "$app" "$src/tests/app/journeys/bill-repriced" 2 summary synced bill-repriced-1-summary \
  bill-repriced-2-repriced
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 2489 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the summary's 24,89" "$out/orders.txt"
echo "bill-repriced: passed ($device, pictures in $out)"
