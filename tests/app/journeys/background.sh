#!/usr/bin/env bash
# Away while a request is out, on the phone and the tablet:
#  - the first start's login: the demo shop holds its login answer for ten seconds (armed over its control before
#    the application starts); the application goes to the background after "Anmelden", the answer and the first
#    sync come while it is away, and it returns to the main tabs with no waiting overlay left;
#  - the order: the bundle's checkout address asks the demo shop to hold a stalled answer two seconds (inside the
#    request's time-out), the reference "demo-reply:placeOrder:stall" stalls the order's; the application goes to
#    the background after "Senden", the confirmation arrives while it is away, and it returns to DEMO-100001;
#    the shop holds that one order.
#   background.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey background "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
export SHOPCLIENT_BUNDLE=$out/bundle
cp -a "$src/data/demo" "$SHOPCLIENT_BUNDLE"
sed -i 's|<checkouturl>http://127.0.0.1:8090/soap/checkout</checkouturl>|<checkouturl>http://127.0.0.1:8090/soap/checkout?stall=2000</checkouturl>|' \
  "$SHOPCLIENT_BUNDLE/ZDRApplicationConfig.xml"
grep -q 'soap/checkout?stall=2000<' "$SHOPCLIENT_BUNDLE/ZDRApplicationConfig.xml" || fail "the bundle's checkout address was not changed"
curl -sf -d "" "$shop/demo/misbehave?operation=login&reply=stall&count=1" >/dev/null || fail "the demo shop's login could not be stalled"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/background/away.txt" >"$out/journey.log" 2>&1 ||
  fail "the journey failed" "$out/journey.log"
grep -q "soap: login: 200 (stall)" "$out/server.log" || fail "the login was not held" "$out/server.log"
grep -q "soap: placeOrder: 200 (stall)" "$out/server.log" || fail "the order's answer was not held" "$out/server.log"
curl -sf "$shop/demo/orders" >"$out/orders.txt"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
for f in login order; do
  [ -s "$out/background-$f.png" ] || fail "no picture background-$f.png"
done
echo "background: passed ($device, pictures in $out)"
