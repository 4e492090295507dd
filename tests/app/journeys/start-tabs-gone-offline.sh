#!/usr/bin/env bash
# A start after the demo shop's settings lost their tabs (demoShop.xml without its "tabs" entry, as in an
# application shipped with settings that name none) while the shop cannot be reached, on the phone and the
# tablet: logged in, the drill in the basket, the next start shows the standard tabs instead of an empty screen,
# so the catalogue and the basket with the drill at its price are reached; with the shop back, an update by hand
# syncs it and the basket holds the drill once, at its price.
# The application reads its script from a pipe, in parts, so that the shop changes between them.
#   start-tabs-gone-offline.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-tabs-gone-offline "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-tabs-gone-offline"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
export SHOPCLIENT_BUNDLE=$out/bundle
cp -a "$src/data/demo" "$SHOPCLIENT_BUNDLE"
sed -i '/<string name="tabs"/d' "$SHOPCLIENT_BUNDLE/demoShop.xml"
! grep -q 'name="tabs"' "$SHOPCLIENT_BUNDLE/demoShop.xml" "$SHOPCLIENT_BUNDLE/demoBase.xml" ||
  fail "the settings still name tabs"
control=$(curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/unreachable") ||
  fail "the demo shop could not be taken out of reach"
start_piped_app "$app" "$parts" "$out/journey.log"
run_part 2-offline
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the start without tabs in the settings failed" "$out/journey.log"
has "$out/journey.log" 'the standard tabs are shown' "the tabs' fallback logged"
for f in 1-catalogue 2-basket 3-synced; do
  [ -s "$out/start-tabs-gone-offline-$f.png" ] || fail "no picture start-tabs-gone-offline-$f.png"
done
echo "start-tabs-gone-offline: passed ($device, pictures in $out)"
