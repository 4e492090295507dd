#!/usr/bin/env bash
# A placed order answered with its order element empty (order-answer-empty-order/order.txt): on screen the alert,
# the basket kept, the same checkout asked again getting DEMO-100001 and the orders list holding it once; at the
# shop exactly one order, billed at the summary's 95,89 (the drill's 89,99 and 5,90 delivery).
#   order-answer-empty-order.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-answer-empty-order "$server_bin" "$src" "$out" "$device"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/order-answer-empty-order/order.txt" \
  >"$out/journey.log" 2>&1 || fail "the script failed" "$out/journey.log"
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the summary's 95,89" "$out/orders.txt"
for f in 1-alert 2-basket 3-asked-again 4-orders 5-order; do
  [ -s "$out/order-answer-empty-order-$f.png" ] || fail "no picture order-answer-empty-order-$f.png"
done
echo "order-answer-empty-order: passed ($device, pictures in $out)"
