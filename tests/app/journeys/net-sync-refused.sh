#!/usr/bin/env bash
# An update by hand that the shop's server answers with a refusal, on the phone and the tablet: first its sync
# address is not found there (404), then the request is refused (400); each is named as what it is, not as a
# missing network, and the catalogue the user had stays; with the server answering again, the update goes through.
#   net-sync-refused.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-refused "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/net-sync-refused" "$out/journey.log"
run_part 1-synced
sync_trouble "status=404"
run_part 2-not-found
sync_trouble "status=400"
run_part 3-refused
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-not-found 2-refused 3-back; do
  [ -s "$out/net-sync-refused-$f.png" ] || fail "no picture net-sync-refused-$f.png"
done
echo "net-sync-refused: passed ($device, pictures in $out)"
