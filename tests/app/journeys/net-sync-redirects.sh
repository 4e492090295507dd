#!/usr/bin/env bash
# An update by hand that the shop's server redirects, on the phone and the tablet: first every answer redirects to
# the shop's own sync address, which the application follows until it gives up: the alert says the shop's service
# keeps redirecting, not that there is no network; then the answer redirects to an address of another scheme, which
# the application does not follow: the alert says so, not that its configured address is wrong. The catalogue the
# user had stays; with the server answering again, the update goes through.
#   net-sync-redirects.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-redirects "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/net-sync-redirects" "$out/journey.log"
run_part 1-synced
sync_trouble "redirect=$demo_server_port"
run_part 2-loop
sync_trouble "location=ftp://127.0.0.1:$demo_server_port/sync"
run_part 3-other-scheme
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-loop 2-other-scheme 3-back; do
  [ -s "$out/net-sync-redirects-$f.png" ] || fail "no picture net-sync-redirects-$f.png"
done
echo "net-sync-redirects: passed ($device, pictures in $out)"
