#!/usr/bin/env bash
# The first load under demoShopSyncSplash, answered slowly by the demo shop so that the sync screen can be pictured
# while it runs: the shop's splash with its moving text and the "loading" line, no progress bar or toolbar; then the
# catalogue.
#   sw-sync-splash.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey sw-sync-splash "$server_bin" "$src" "$out" "$device"
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopSyncSplash "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration demoShopSyncSplash"
sync_trouble "drip=1&piece=256&pause=10"
ln -s "$src/tests/app/journeys/opening" "$out/opening"
cp "$src/tests/app/journeys/configurations/sw-sync-splash/first-load.txt" "$out/journey.txt"
"$app" --sync-port "$demo_server_port" --drive "$out/journey.txt" >"$out/journey.log" 2>&1 ||
  fail "the journey failed" "$out/journey.log"
[ -s "$out/sw-sync-splash-1-first-load.png" ] || fail "no picture sw-sync-splash-1-first-load.png"
echo "sw-sync-splash: passed ($device, pictures in $out)"
