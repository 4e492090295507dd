#!/usr/bin/env bash
# The sync screen without its bars (demoShopSyncInView), on a first start and at an update by hand, each
# answered slowly by the demo shop so that the screen can be pictured while the sync runs.
#   sync-in-view.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey sync-in-view "$server_bin" "$src" "$out" "$device"
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopSyncInView "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration demoShopSyncInView"
shop="http://127.0.0.1:$demo_server_port"
slow() { curl -sf -d "" "$shop/demo/sync-trouble?drip=1&$1" >/dev/null || fail "the demo shop refused to answer slowly"; }
slow "piece=256&pause=10"
start_piped_app "$app" "$src/tests/app/journeys/configurations/sync-in-view" "$out/journey.log"
run_part 1-first-load
curl -sf -d "" "$shop/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"
slow "piece=4&pause=20"
run_part 2-update
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-first-load 2-update 3-turned; do
  [ -s "$out/sync-in-view-$f.png" ] || fail "no picture sync-in-view-$f.png"
done
echo "sync-in-view: passed ($device, pictures in $out)"
