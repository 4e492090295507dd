#!/usr/bin/env bash
# The gallery opened from the media menu while the shop's server is out of reach, on the phone and the tablet: its
# page names the pictures it cannot show; with the server back, the gallery opened again shows them.
#   gallery-unreachable.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey gallery-unreachable "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/gallery-unreachable" "$out/journey.log"
run_part 1-menu
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-failed 2-back; do
  [ -s "$out/gallery-unreachable-$f.png" ] || fail "no picture gallery-unreachable-$f.png"
done
echo "gallery-unreachable: passed ($device, pictures in $out)"
