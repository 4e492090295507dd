#!/usr/bin/env bash
# A list name typed on the save-to-list screen while updates by hand fail twice (a web page answers the sync), then
# go through: each failure named, the typed name and the screen kept throughout; saved, the list holds the basket
# and shows once.
#   net-save-list-sync-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-save-list-sync-trouble "$server_bin" "$src" "$out" "$device"
log="$out/journey.log"

start_piped_app "$app" "$src/tests/app/journeys/net-save-list-sync-trouble" "$log"
run_part 1-typed
sync_trouble "webpage=1"
run_part 2-trouble
sync_trouble ""
run_part 3-through
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$log"
for f in 1-failed 2-failed-again 3-synced 4-saved; do
  [ -s "$out/net-save-list-sync-trouble-$f.png" ] || fail "no picture net-save-list-sync-trouble-$f.png"
done
echo "net-save-list-sync-trouble: passed ($device, pictures in $out)"
