#!/usr/bin/env bash
# An order's answer lost, then every way of asking again failing, then a changed basket and a restart, on the
# phone and the tablet: the drill and the impact driver's order is placed and its answer lost; asking again is
# answered with the shop's error page; asking once more does not reach the shop (taken out of reach); the user
# goes back, cancels, takes the impact driver out of the basket and the application ends. At the next start the
# shop is still out of reach: the checkout of the changed basket cannot ask about the earlier order and goes no
# further; with the shop back, it learns first that the shop holds the earlier order. The
# shop holds exactly one order, billed at the summary's total (209,98 and 5,90 delivery), and the basket keeps
# the drill. The application reads its script from a pipe, in parts, so that the shop changes between them.
#   order-lost-chain.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-lost-chain "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/order-lost-chain"
orders_held() { curl -sf "$shop/demo/orders" | grep -c . || true; }

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-lost-answer
[ "$(orders_held)" = 1 ] || fail "the shop should hold the order whose answer was lost" "$out/first.log"
curl -sf -d "" "$shop/demo/misbehave?operation=placeOrder&reply=html&status=500" >/dev/null ||
  fail "the demo shop refused to answer with an error page"
run_part 2-ask-server-error
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
run_part 3-ask-unreachable
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"

rm -f "$out/script"
start_piped_app "$app" "$parts" "$out/second.log"
run_part 4-ask-unreachable-after-restart
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
[ "$(orders_held)" = 1 ] || fail "asking again placed another order" "$out/server.log"
run_part 5-ask-again
exec 3>&-
wait "$app_pid" || fail "the second start failed" "$out/second.log"

curl -sf "$shop/demo/orders" >"$out/orders.txt"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 21588 " "$out/orders.txt" || fail "the one order should be DEMO-100001 of demo at 215,88" "$out/orders.txt"
for f in 1-lost 2-server-error 3-not-reached 4-unknown 5-held-order 6-orders; do
  [ -s "$out/order-lost-chain-$f.png" ] || fail "no picture order-lost-chain-$f.png"
done
echo "order-lost-chain: passed ($device, pictures in $out)"
