#!/usr/bin/env bash
# An update by hand while the shop's sync misbehaves, on the phone and the tablet: the demo shop serves its later
# edition, but its sync answers first end partway, then drop partway, then fail with a server error; each failure
# is named as what it is and the catalogue the user had stays; with the trouble over, the next update, answered in
# a thousand small pieces while the application goes to the background and back, brings the later edition.
#   net-update-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-update-trouble "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/net-update-trouble" "$out/journey.log"
run_part 1-synced
curl -sf -d "" "$shop/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"
sync_trouble "cutchunked=300"
run_part 2-cut
sync_trouble "cut=300"
run_part 3-dropped
sync_trouble "status=500"
run_part 4-server-error
sync_trouble "drip=1&piece=4&pause=1"
run_part 5-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-cut 2-server-error 3-back; do
  [ -s "$out/net-update-trouble-$f.png" ] || fail "no picture net-update-trouble-$f.png"
done
echo "net-update-trouble: passed ($device, pictures in $out)"
