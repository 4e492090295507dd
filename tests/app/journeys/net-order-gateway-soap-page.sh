#!/usr/bin/env bash
# A gateway before the checkout service refuses the order with 401 and an error page labelled as a SOAP reply:
# the order's outcome is unknown (not refused, not sent a second time after a re-login); asked again once the
# gateway is gone, the shop places the one order.
#   net-order-gateway-soap-page.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-order-gateway-soap-page "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/net-order-gateway-soap-page"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-summary
curl -sf -d "" "$shop/demo/gateway-refusal?status=401&type=soap" >/dev/null || fail "the demo shop's gateway could not be set"
run_part 2-send
# Nothing was sent after the refusal: no re-login, the order not sent again.
[ "$(grep -c "gateway: checkout call refused with 401 (page as SOAP)" "$out/server.log")" = 1 ] ||
  fail "the gateway should have refused one call" "$out/server.log"
[ "$(grep -c "soap: login: 200" "$out/server.log")" = 1 ] || fail "the refused order brought a re-login" "$out/server.log"
curl -sf -d "" "$shop/demo/gateway-refusal?status=0" >/dev/null || fail "the demo shop's gateway could not be ended"
run_part 3-ask
exec 3>&-
wait "$app_pid" || fail "the start failed" "$out/first.log"
orders=$(curl -sf "$shop/demo/orders") || fail "the demo shop's orders could not be read"
[ "$(printf '%s\n' "$orders" | grep -c .)" = 1 ] || fail "the shop should hold one order: $orders"
printf '%s\n' "$orders" | grep -q "^DEMO-100001 demo 9589 " || fail "the order is not the drill sent standard (89.99 + 5.90): $orders"
for f in net-order-gateway-soap-page-1-alert net-order-gateway-soap-page-2-ordered; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "net-order-gateway-soap-page: passed ($device, pictures in $out)"
