#!/usr/bin/env bash
# A failed shop switch followed by an update by hand, while the shop's sync answers break off, then the network
# back: the switch to the French shop fails, the demo shop's own update fails with its own German alert, and once
# the shop answers again the update syncs the demo shop (the French shop is never synced) and the account stays.
#   shell-switch-back-offline.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-switch-back-offline "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/shell-switch-back-offline" "$out/journey.log"
run_part 1-synced
sync_trouble "cutchunked=300"
run_part 2-switch-cut
run_part 3-update-cut
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-update-cut 2-back 3-account; do
  [ -s "$out/shell-switch-back-offline-$f.png" ] || fail "no picture shell-switch-back-offline-$f.png"
done
echo "shell-switch-back-offline: passed ($device, pictures in $out)"
