#!/usr/bin/env bash
# The orders journey on the phone, through the executable against the demo servers, on one data directory for
# four starts. Before each of the first three the demo shop is told (on its loopback control address) to lose
# the answer of the next placeOrder after taking the order. After the loss the user goes back to a new summary
# (first start), cancels and starts a new checkout (second start), or ends the application (third start) and
# checks out after the restart (fourth start); each time sending again gets the order the shop already holds,
# and the shop holds exactly one order per basket.
#   orders.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4
. "$src/tests/app/journeys/helpers.sh"
open_journey orders "$server_bin" "$src" "$out" phone
shop="http://127.0.0.1:$demo_server_port"

lose_next_order_answer() { curl -sf -d "" "$shop/demo/drop-answer?operation=placeOrder&n=1" >/dev/null || fail "the demo shop refused the drop"; }
orders_held() { curl -sf "$shop/demo/orders" | grep -c . || true; }

run=0
for script in orders-1-back orders-2-cancel orders-3-lost orders-4-restart; do
  run=$((run + 1))
  [ "$script" = orders-4-restart ] || lose_next_order_answer
  "$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/orders/$script.txt" >"$out/$script.log" 2>&1 \
    || fail "the start $script failed" "$out/$script.log"
  curl -sf "$shop/demo/orders" >"$out/orders-after-$script.txt"
done
# One order per basket: three baskets, three orders, DEMO-100001 to DEMO-100003.
[ "$(grep -c . "$out/orders-after-orders-1-back.txt")" = 1 ] || fail "one order expected after the first start" "$out/orders-after-orders-1-back.txt"
[ "$(grep -c . "$out/orders-after-orders-2-cancel.txt")" = 2 ] || fail "two orders expected after the second start" "$out/orders-after-orders-2-cancel.txt"
[ "$(grep -c . "$out/orders-after-orders-4-restart.txt")" = 3 ] || fail "three orders expected after the restart" "$out/orders-after-orders-4-restart.txt"
# The phantom article offers neither the basket button nor the star.
phantom=$(awk '/^tree: phantom/ {on=1; next} /^tree: end/ {on=0} on' "$out/orders-4-restart.log")
[ -n "$phantom" ] || fail "no tree of the phantom article" "$out/orders-4-restart.log"
if grep -E 'label="(add to basket|star|star_full)"' <<<"$phantom" | grep -qv ' hidden$'; then fail "the phantom article offers the basket or the star" "$out/orders-4-restart.log"; fi
for f in orders-6-phantom-article orders-1-lost-answer orders-2-same-order-after-back orders-3-same-order-after-cancel orders-4-lost-before-restart \
         orders-5-same-order-after-restart; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "orders: passed"
