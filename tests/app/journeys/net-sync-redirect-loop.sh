#!/usr/bin/env bash
# An update by hand whose every answer redirects to the shop's own sync address, on the phone and the tablet: the
# application follows the redirects until it gives up; the alert says the shop's service keeps redirecting, not
# that there is no network, and the catalogue the user had stays; with the server answering again, the update goes
# through.
#   net-sync-redirect-loop.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-redirect-loop "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/net-sync-redirect-loop" "$out/journey.log"
run_part 1-synced
sync_trouble "redirect=$demo_server_port"
run_part 2-loop
sync_trouble ""
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-loop 2-back; do
  [ -s "$out/net-sync-redirect-loop-$f.png" ] || fail "no picture net-sync-redirect-loop-$f.png"
done
echo "net-sync-redirect-loop: passed ($device, pictures in $out)"
