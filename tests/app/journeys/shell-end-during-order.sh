#!/usr/bin/env bash
# The application ended (as a person quits it) while the shop holds the answer to the order it was sent, then
# started again on the same data directory: the basket still holds its line, and sent again it gets the order the
# shop placed before the end, never a second one.
#   shell-end-during-order.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-end-during-order "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/shell-end-during-order"
orders_held() { curl -sf "$shop/demo/orders" | grep -c . || true; }

curl -sf -d "" "$shop/demo/misbehave?operation=placeOrder&reply=stall" >/dev/null || fail "the demo shop refused to hold the answer"
start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-order
# The end comes once the shop holds the order, its answer still held back.
for _ in $(seq 1 600); do [ "$(orders_held)" = 1 ] && break; sleep 0.1; done
[ "$(orders_held)" = 1 ] || fail "the shop holds no order" "$out/first.log"
exec 3>&-
wait "$app_pid" || fail "the first start failed at its end" "$out/first.log"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-again.txt" >"$out/second.log" 2>&1 ||
  fail "the start after the end failed" "$out/second.log"
[ "$(orders_held)" = 1 ] || fail "the order sent again was placed a second time" "$out/server.log"
[ -s "$out/shell-end-during-order-same-order.png" ] || fail "no picture shell-end-during-order-same-order.png"
echo "shell-end-during-order: passed ($device, pictures in $out)"
