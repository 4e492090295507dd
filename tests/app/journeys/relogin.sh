#!/usr/bin/env bash
# The shop ends the session while the user shops, on the phone and the tablet: logged in without "Passwort
# merken", the drill in the basket; the demo shop then ends every session; the checkout's first call is refused,
# the application logs in again with the login it holds and the checkout goes on. The re-login leaves the
# user's choice as it was: the next start on the same data keeps no password, and the account offers the login.
#   relogin.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey relogin "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/relogin"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-logged-in
curl -sf -d "" "$shop/demo/expire-sessions" >/dev/null || fail "the demo shop's sessions could not be ended"
run_part 2-checkout
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
# The refused call, the re-login and the call again.
[ "$(grep -c "soap: login: 200" "$out/server.log")" = 2 ] || fail "the application should have logged in twice" "$out/server.log"
grep -q "soap: getDeliveryInformation: 500" "$out/server.log" || fail "the expired session was not refused" "$out/server.log"

"$app" --sync-port "$demo_server_port" --drive "$parts/3-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
for f in relogin-1-delivery-method relogin-2-second-start; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "relogin: passed ($device, pictures in $out)"
