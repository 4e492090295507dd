#!/usr/bin/env bash
# A logged-in user's update by hand that the shop's server refuses for its authentication (403), on the phone and
# the tablet: the application logs in again with the login it holds (the shop accepts it) and tries once more; the
# second refusal is named as the server's refusal of the update, not as a failed login, the user stays logged in
# and the catalogue stays; with the server answering again, the update goes through.
#   net-sync-refused-login.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-refused-login "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/net-sync-refused-login" "$out/journey.log"
run_part 1-synced
sync_trouble "status=403"
run_part 2-refused
sync_trouble ""
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-refused 2-back; do
  [ -s "$out/net-sync-refused-login-$f.png" ] || fail "no picture net-sync-refused-login-$f.png"
done
echo "net-sync-refused-login: passed ($device, pictures in $out)"
