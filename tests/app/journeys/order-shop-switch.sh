#!/usr/bin/env bash
# An order's answer lost in the demo shop, then the basket checked out in the French shop and the demo shop chosen
# again (order-shop-switch/order-shop-switch.txt), on the phone and the tablet: the shop holds two orders, the demo
# shop's drill at 95,89 and the French shop's at 104,89, never the French order answered by the demo shop's.
#   order-shop-switch.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-shop-switch "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/order-shop-switch/order-shop-switch.txt" \
  >"$out/journey.log" 2>&1 || fail "the journey failed" "$out/journey.log"
curl -sf "$shop/demo/orders" >"$out/orders.txt"
[ "$(grep -c . "$out/orders.txt")" = 2 ] || fail "the shop should hold two orders" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" || fail "DEMO-100001 should be the demo shop's 95,89" "$out/orders.txt"
grep -q "^DEMO-100002 demo 10489 " "$out/orders.txt" || fail "DEMO-100002 should be the French shop's 104,89" "$out/orders.txt"
for f in 1-lost 2-french-order 3-one-order; do
  [ -s "$out/order-shop-switch-$f.png" ] || fail "no picture order-shop-switch-$f.png"
done
echo "order-shop-switch: passed ($device, pictures in $out)"
