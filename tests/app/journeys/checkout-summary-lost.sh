#!/usr/bin/env bash
# A summary whose answer is lost, then the delivery changed before asking again: the drill is checked out with
# standard delivery to the reference step; the demo shop is told to lose the next two answers of getSummary, so
# the summary comes neither at once nor after the new login it is asked again under. The user goes back, chooses
# Express and goes on: the bill is the new choice's (14,90 shipping, 104,89), and the one order goes at it.
#   checkout-summary-lost.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey checkout-summary-lost "$server_bin" "$src" "$out" "$device"
parts_around "$app" "$src/tests/app/journeys/checkout-summary-lost" "demo/misbehave?operation=getSummary&reply=drop&count=2" \
  1-to-reference 2-summary-lost \
  checkout-summary-lost-1-lost checkout-summary-lost-2-express-bill checkout-summary-lost-3-ordered
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 10489 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the Express bill's 104,89" "$out/orders.txt"
echo "checkout-summary-lost: passed ($device, pictures in $out)"
