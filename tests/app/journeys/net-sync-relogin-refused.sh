#!/usr/bin/env bash
# A first start's sync that the shop's server refuses with 403, on the phone and the tablet: the application logs
# in again and tries once more; then each retry is a try of its own and its alert names its own failure: the shop
# refusing the re-login (not the earlier refusal of the update), then, logged out by that refusal, the sync alone
# refused for its authentication (not a logout the user never made); with the server answering again, the retry
# loads the catalogue.
#   net-sync-relogin-refused.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-relogin-refused "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

sync_trouble "status=403"
start_piped_app "$app" "$src/tests/app/journeys/net-sync-relogin-refused" "$out/journey.log"
run_part 1-refused
curl -sf -d "" "$shop/demo/refuse-logins?count=1" >/dev/null || fail "the demo shop could not be made to refuse a login"
run_part 2-relogin-refused
run_part 3-refused-again
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
[ "$(grep -c "soap: login: 200" "$out/server.log")" = 2 ] || fail "two logins should have been accepted" "$out/server.log"
[ "$(grep -c "soap: login: 500" "$out/server.log")" = 1 ] || fail "one login should have been refused" "$out/server.log"
for f in 1-refused 2-relogin-refused 3-refused-again 4-back; do
  [ -s "$out/net-sync-relogin-refused-$f.png" ] || fail "no picture net-sync-relogin-refused-$f.png"
done
echo "net-sync-relogin-refused: passed ($device, pictures in $out)"
