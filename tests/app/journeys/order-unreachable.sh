#!/usr/bin/env bash
# Asking about an order while the shop cannot be reached, on the phone and the tablet: the drill's order answer
# is lost (the shop holds the order); the demo shop is then taken out of reach (its port refuses connections,
# as without a network); the user asks again ("Nachfragen"), is told that the question did not reach the shop
# and the order stays noted; the shop is reachable again; the same basket checked out and sent gets the order the
# shop holds, and the shop holds exactly one order. The application reads its script from a pipe, in three
# parts, so that the shop changes between them.
#   order-unreachable.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-unreachable "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/order-unreachable"
log="$out/journey.log"

start_piped_app "$app" "$parts" "$log"

run_part 1-lost-answer
[ "$(curl -sf "$shop/demo/orders" | grep -c .)" = 1 ] || fail "the shop should hold the order whose answer was lost"
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-ask-while-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$log"

curl -sf "$shop/demo/orders" >"$out/orders.txt"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 " "$out/orders.txt" || fail "the one order should be DEMO-100001" "$out/orders.txt"
for f in 1-lost 2-not-reached 3-one-order 4-orders; do
  [ -s "$out/order-unreachable-$f.png" ] || fail "no picture order-unreachable-$f.png"
done
echo "order-unreachable: passed ($device, pictures in $out)"
