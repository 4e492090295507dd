#!/usr/bin/env bash
# The shop ends the session twice during a checkout, with the password remembered: at the delivery address (the
# summary's call is refused) and at the summary (the order is refused). Each time the application logs in again
# and goes on; the order is placed once, with the express delivery the user chose before the first re-login.
#   auth-session-expires.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey auth-session-expires "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/auth-session-expires"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-address
curl -sf -d "" "$shop/demo/expire-sessions" >/dev/null || fail "the demo shop's sessions could not be ended"
run_part 2-summary
curl -sf -d "" "$shop/demo/expire-sessions" >/dev/null || fail "the demo shop's sessions could not be ended"
run_part 3-send
exec 3>&-
wait "$app_pid" || fail "the start failed" "$out/first.log"
# The first login, and one re-login for each refused call.
[ "$(grep -c "soap: login: 200" "$out/server.log")" = 3 ] || fail "the application should have logged in three times" "$out/server.log"
[ "$(grep -c "soap: getSummary: 500" "$out/server.log")" = 1 ] || fail "the summary should have been refused once" "$out/server.log"
[ "$(grep -c "soap: placeOrder: 500" "$out/server.log")" = 1 ] || fail "the order should have been refused once" "$out/server.log"
# One order, billed with the express delivery (89.99 + 14.90).
orders=$(curl -sf "$shop/demo/orders") || fail "the demo shop's orders could not be read"
[ "$(printf '%s\n' "$orders" | grep -c .)" = 1 ] || fail "the shop should hold one order: $orders"
printf '%s\n' "$orders" | grep -q "^DEMO-100001 demo 10489 " || fail "the order is not the drill sent express: $orders"
for f in auth-session-expires-1-summary auth-session-expires-2-ordered; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "auth-session-expires: passed ($device, pictures in $out)"
