#!/usr/bin/env bash
# The whole caches folder deleted between two starts (the shop list, the catalogue and its sync state with it)
# while the shop cannot be reached, on the phone and the tablet: the start names the failure to load the shop list
# and offers it again; once the shop is back, OK loads it, the start syncs the shop and the basket kept its line.
# The application reads its script from a pipe, in parts, so that the shop changes between them.
#   start-caches-gone-offline.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-caches-gone-offline "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/start-caches-gone-offline"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
caches="$SHOPCLIENT_HOME/Library/Caches"
[ -d "$caches/resources/1" ] || fail "the first start left no store folder of the demo shop" "$out/first.log"
rm -rf "$caches"
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
log="$out/second.log"
start_piped_app "$app" "$parts" "$log"
run_part 2-offline
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the start after the caches were deleted failed" "$log"
for f in 1-alert 2-basket; do
  [ -s "$out/start-caches-gone-offline-$f.png" ] || fail "no picture start-caches-gone-offline-$f.png"
done
echo "start-caches-gone-offline: passed ($device, pictures in $out)"
