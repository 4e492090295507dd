#!/usr/bin/env bash
# Two shops that number their orders alike: the demo shop numbers orders per shop, so demo's order at the French
# shop and the next at the demo shop are both DEMO-100001. Under a login kept across the change of shops
# (the bundle's demoShopStayLoggedIn) each shop's orders overview lists its own DEMO-100001 with its own articles
# (order-history-same-number/orders.txt). On the phone or the tablet.
#   order-history-same-number.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-history-same-number "$server_bin" "$src" "$out" "$device"
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/order-numbers?per-shop=1" >/dev/null ||
  fail "the demo shop numbers no orders per shop"
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopStayLoggedIn "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration demoShopStayLoggedIn"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/order-history-same-number/orders.txt" \
  >"$out/orders.log" 2>&1 || fail "the orders of one number at the two shops" "$out/orders.log"
for picture in order-history-same-number-1-demo-shop order-history-same-number-2-demo-order \
  order-history-same-number-3-french-order; do
  [ -s "$out/$picture.png" ] || fail "no picture $picture.png"
done
echo "order-history-same-number: passed"
