#!/usr/bin/env bash
# The session runs out at the summary and the re-login the order calls for hangs; the user cancels the wait.
# The shop had refused the order for its session, so nothing was placed: the alert says the order was not sent
# (not that it may have been placed), and sent again the order is placed once.
#   order-relogin-cancelled.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-relogin-cancelled "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/order-relogin-cancelled"

start_piped_app "$app" "$parts" "$out/first.log"
run_part ../order-relogin-fails/1-summary
curl -sf -d "" "$shop/demo/expire-sessions" >/dev/null || fail "the demo shop's sessions could not be ended"
curl -sf -d "" "$shop/demo/misbehave?operation=login&reply=stall&count=1" >/dev/null ||
  fail "the demo shop's login could not be stalled"
run_part 2-cancel
exec 3>&-
wait "$app_pid" || fail "the start failed" "$out/first.log"
orders=$(curl -sf "$shop/demo/orders") || fail "the demo shop's orders could not be read"
[ "$(printf '%s\n' "$orders" | grep -c .)" = 1 ] || fail "the shop should hold one order: $orders"
for f in order-relogin-cancelled-1-alert order-relogin-cancelled-2-ordered; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "order-relogin-cancelled: passed ($device, pictures in $out)"
