#!/usr/bin/env bash
# A start that must sync the shop in full (its store folder deleted since the last start) while the shop cannot be
# reached, on the phone and the tablet: the shop was synced once, so "OK" on the sync error opens it as stored,
# the basket kept, instead of syncing again into the same error at every rebuild. Online again, the next start
# syncs the shop and keeps the basket.
#   start-offline-full-sync.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-offline-full-sync "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/start-offline-full-sync"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
stores="$SHOPCLIENT_HOME/Library/Caches/resources/1"
[ -d "$stores" ] || fail "the first start left no store folder of the demo shop at $stores" "$out/first.log"
rm -rf "$stores"
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-offline.txt" >"$out/second.log" 2>&1 ||
  fail "the offline start failed" "$out/second.log"
n=$(grep -c "sync of shop 1 failed" "$out/second.log" || true)
[ "$n" = 1 ] || fail "the offline start tried the sync $n times, not once" "$out/second.log"
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
"$app" --sync-port "$demo_server_port" --drive "$parts/3-online.txt" >"$out/third.log" 2>&1 ||
  fail "the start online again failed" "$out/third.log"
for f in 1-alert 2-basket 3-online; do
  [ -s "$out/start-offline-full-sync-$f.png" ] || fail "no picture start-offline-full-sync-$f.png"
done
echo "start-offline-full-sync: passed ($device, pictures in $out)"
