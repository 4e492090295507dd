#!/usr/bin/env bash
# The shop ends the voucher between the bill and the order: the drill goes to the summary with DEMO10 (Euro −9,00,
# total 86,89); the demo shop is told on its loopback control to take the code no more (POST /demo/voucher?valid=0).
# Send is refused, and the user reads the shop's reason and that the bill no longer holds; the summary says so
# above the refused bill. The next Send asks for a new bill, not the order: it comes without the voucher (95,89,
# the basket's drill and the delivery) and the user is told to check it; only the Send after it places the order,
# at the bill shown. The shop holds exactly that one order.
#   checkout-voucher-withdrawn.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey checkout-voucher-withdrawn "$server_bin" "$src" "$out" "$device"
parts_around "$app" "$src/tests/app/journeys/checkout-voucher-withdrawn" "demo/voucher?valid=0" 1-summary 2-withdrawn \
  checkout-voucher-withdrawn-1-summary checkout-voucher-withdrawn-2-refused checkout-voucher-withdrawn-3-out-of-date \
  checkout-voucher-withdrawn-4-renewed checkout-voucher-withdrawn-5-new-bill checkout-voucher-withdrawn-6-ordered
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the new bill's 95,89" "$out/orders.txt"
echo "checkout-voucher-withdrawn: passed ($device, pictures in $out)"
