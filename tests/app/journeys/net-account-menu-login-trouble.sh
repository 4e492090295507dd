#!/usr/bin/env bash
# A login started from the account menu while the shop is out of reach, on the phone and the tablet: named as no
# connection twice, the form kept with what was typed; with the shop back, one login, and the menu offers the
# logged-in user's logout.
#   net-account-menu-login-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-account-menu-login-trouble "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/net-account-menu-login-trouble" "$out/journey.log"
run_part 1-form
logins=$(grep -c "soap: login: 200" "$out/server.log" || true)
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
[ "$(grep -c "soap: login: 200" "$out/server.log")" = $((logins + 1)) ] ||
  fail "the menu's login should have logged in once" "$out/server.log"
for f in 1-unreachable 2-logged-in; do
  [ -s "$out/net-account-menu-login-trouble-$f.png" ] || fail "no picture net-account-menu-login-trouble-$f.png"
done
echo "net-account-menu-login-trouble: passed ($device, pictures in $out)"
