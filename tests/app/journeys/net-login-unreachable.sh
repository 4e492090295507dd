#!/usr/bin/env bash
# A first start's login while the shop is out of reach, on the phone and the tablet: the shop list came, then the
# shop's port refuses connections; the login says there is no connection and the form stays, also after the
# application went to the background and came back; the login tried again while the shop is still away fails the
# same way; with the shop reachable again, the same form logs in and the first sync loads the catalogue, at the
# logged-in user's prices.
#   net-login-unreachable.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-login-unreachable "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/net-login-unreachable" "$out/journey.log"
run_part 1-form
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
[ "$(grep -c "soap: login: 200" "$out/server.log")" = 1 ] || fail "the application should have logged in once" "$out/server.log"
for f in 1-unreachable 2-back; do
  [ -s "$out/net-login-unreachable-$f.png" ] || fail "no picture net-login-unreachable-$f.png"
done
echo "net-login-unreachable: passed ($device, pictures in $out)"
