#!/usr/bin/env bash
# The session runs out at the summary and the re-login the order calls for fails (the login service answers an
# error page with 503): the alert names that failure and no order is taken for one of unknown outcome; sent
# again once the login service works, the order is placed once.
#   order-relogin-fails.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey order-relogin-fails "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/order-relogin-fails"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-summary
curl -sf -d "" "$shop/demo/expire-sessions" >/dev/null || fail "the demo shop's sessions could not be ended"
curl -sf -d "" "$shop/demo/misbehave?operation=login&reply=html&status=503" >/dev/null ||
  fail "the demo shop's login could not be made to fail"
run_part 2-send
exec 3>&-
wait "$app_pid" || fail "the start failed" "$out/first.log"
grep -q "soap: login: 503 (html)" "$out/server.log" || fail "the re-login did not meet the error page" "$out/server.log"
orders=$(curl -sf "$shop/demo/orders") || fail "the demo shop's orders could not be read"
[ "$(printf '%s\n' "$orders" | grep -c .)" = 1 ] || fail "the shop should hold one order: $orders"
for f in order-relogin-fails-1-alert order-relogin-fails-2-ordered; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "order-relogin-fails: passed ($device, pictures in $out)"
