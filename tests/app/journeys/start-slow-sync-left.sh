#!/usr/bin/env bash
# A start that syncs the shop (one of its stores damaged since the last start) while the shop answers slowly, left
# by the user on the sync screen: the shop opens as stored with the basket; with the shop at its usual pace, an
# update by hand syncs it.
#   start-slow-sync-left.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-slow-sync-left "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-slow-sync-left"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
demo="$SHOPCLIENT_HOME/Library/Caches/resources/1"
store=$(find "$demo" -mindepth 2 -maxdepth 2 -name '*.dat' | head -n 1)
[ -n "$store" ] || fail "the first start left no store of the demo shop in $demo" "$out/first.log"
: >"$store"
sync_trouble "drip=1&piece=16&pause=20"
start_piped_app "$app" "$parts" "$out/second.log"
run_part 2-left
sync_trouble ""
run_part 3-again
exec 3>&-
wait "$app_pid" || fail "the second start failed" "$out/second.log"
for f in 1-sync 2-basket; do
  [ -s "$out/start-slow-sync-left-$f.png" ] || fail "no picture start-slow-sync-left-$f.png"
done
echo "start-slow-sync-left: passed ($device, pictures in $out)"
