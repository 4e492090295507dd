#!/usr/bin/env bash
# Two users on one device (checkout-next-user/checkout-next-user.txt), on the phone and the tablet: demo's order
# whose answer was lost outlives kim's order, and demo's same drill sent again is answered with it. The shop holds
# two orders: demo's drill at 95,89 and kim's impact driver at 125,89, never a second drill of demo's.
#   checkout-next-user.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey checkout-next-user "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/checkout-next-user/checkout-next-user.txt" \
  >"$out/journey.log" 2>&1 || fail "the journey failed" "$out/journey.log"
curl -sf "$shop/demo/orders" >"$out/orders.txt"
[ "$(grep -c . "$out/orders.txt")" = 2 ] || fail "the shop should hold two orders" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" || fail "DEMO-100001 should be demo's drill at 95,89" "$out/orders.txt"
grep -q "^DEMO-100002 kim 12589 " "$out/orders.txt" || fail "DEMO-100002 should be kim's impact driver at 125,89" "$out/orders.txt"
for f in 1-lost 2-kim-ordered 3-one-order; do
  [ -s "$out/checkout-next-user-$f.png" ] || fail "no picture checkout-next-user-$f.png"
done
echo "checkout-next-user: passed ($device, pictures in $out)"
