#!/usr/bin/env bash
# A shop switch while the shop answers slowly: logged in at the demo shop, the user chooses the French shop; its
# sync screen says in French that the catalogue loads, and once the slow answer ends the French shop is loaded.
#   shell-switch-slow.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-switch-slow "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/shell-switch-slow" "$out/journey.log"
run_part 1-synced
sync_trouble "drip=1&piece=256&pause=20"
run_part 2-slow
sync_trouble ""
run_part 3-loaded
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-sync 2-account; do
  [ -s "$out/shell-switch-slow-$f.png" ] || fail "no picture shell-switch-slow-$f.png"
done
echo "shell-switch-slow: passed ($device, pictures in $out)"
