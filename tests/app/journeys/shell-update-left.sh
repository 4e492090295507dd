#!/usr/bin/env bash
# An update by hand that the shop answers slowly, left by the user on the sync screen: the catalogue the user had
# stays whole; with the shop at its usual pace, the next update brings the later edition.
#   shell-update-left.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-update-left "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/shell-update-left" "$out/journey.log"
run_part 1-synced
curl -sf -d "" "$shop/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"
sync_trouble "drip=1&piece=16&pause=50"
run_part 2-left
sync_trouble ""
run_part 3-again
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-left 2-again; do
  [ -s "$out/shell-update-left-$f.png" ] || fail "no picture shell-update-left-$f.png"
done
echo "shell-update-left: passed ($device, pictures in $out)"
