#!/usr/bin/env bash
# Each shop's orders under a login kept across a change of shops: the demo shop with "doNotLogoutAfterShopIdChange"
# (the bundle's demoShopStayLoggedIn), demo's order at the French shop, the demo shop's empty orders overview, the
# order again at the French shop (acct-shop-orders/orders.txt). On the phone or the tablet.
#   acct-shop-orders.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey acct-shop-orders "$server_bin" "$src" "$out" "$device"
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopStayLoggedIn "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration demoShopStayLoggedIn"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/acct-shop-orders/orders.txt" >"$out/orders.log" 2>&1 ||
  fail "the orders of the two shops" "$out/orders.log"
echo "acct-shop-orders: passed"
