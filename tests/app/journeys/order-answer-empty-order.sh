#!/usr/bin/env bash
# A placed order answered with its order element empty, over two starts on one data directory: in the first
# (order-answer-empty-order/1-answer.txt) the alert says the order may have been placed and the user leaves it for
# later; in the next (2-after-restart.txt) the basket is still kept, ordering it again gets DEMO-100001 and the
# orders list holds it once. At the shop exactly one order, billed at the summary's 95,89 (the drill's 89,99 and
# 5,90 delivery).
#   order-answer-empty-order.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-answer-empty-order "$server_bin" "$src" "$out" "$device"
scripts=$src/tests/app/journeys/order-answer-empty-order
"$app" --sync-port "$demo_server_port" --drive "$scripts/1-answer.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
[ "$(curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" | grep -c .)" = 1 ] ||
  fail "the shop should hold the order it answered without" "$out/server.log"
"$app" --sync-port "$demo_server_port" --drive "$scripts/2-after-restart.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the summary's 95,89" "$out/orders.txt"
for f in 1-alert 2-basket 3-basket-after-restart 4-asked-again 5-orders 6-order; do
  [ -s "$out/order-answer-empty-order-$f.png" ] || fail "no picture order-answer-empty-order-$f.png"
done
echo "order-answer-empty-order: passed ($device, pictures in $out)"
