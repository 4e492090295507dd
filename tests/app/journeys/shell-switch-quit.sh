#!/usr/bin/env bash
# A shop switch quit while its sync runs (the shop answering slowly): the next start is at the shop the user was
# at, in its language, logged in, the basket kept, and syncs nothing (the demo shop's log counts the syncs); the
# French shop chosen again then loads whole.
#   shell-switch-quit.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-switch-quit "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/shell-switch-quit"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-synced
sync_trouble "drip=1&piece=256&pause=20"
run_part 2-switch
exec 3>&-
wait "$app_pid" || fail "the first start failed at its end" "$out/first.log"
sync_trouble ""
syncs=$(grep -c "sync: " "$out/server.log" || true)
"$app" --sync-port "$demo_server_port" --drive "$parts/3-after.txt" >"$out/second.log" 2>&1 ||
  fail "the start after the quit failed" "$out/second.log"
# One sync more: the French shop's, chosen again at the end.
[ "$(grep -c "sync: " "$out/server.log" || true)" = "$((syncs + 1))" ] || fail "the start after the quit synced" "$out/server.log"
[ -s "$out/shell-switch-quit-basket.png" ] || fail "no picture shell-switch-quit-basket.png"
echo "shell-switch-quit: passed ($device, pictures in $out)"
