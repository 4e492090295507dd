#!/usr/bin/env bash
# The chosen shop dropped from the server's shop list and kept, then a new start, on the phone and the tablet:
# logged in at the demo shop with the drill in the basket, the shop's list is changed at the server (its loopback
# control) to name the French shop alone; the user declines to choose the shop anew. The next start, on an
# English-speaking device, runs the demo shop in German: its tabs, its catalogue, its basket and the account's
# last sync date.
#   shop-dropped-next-start.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-dropped-next-start "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/shop-dropped-next-start"
start_piped_app "$app" "$parts" "$out/first.log"
run_part ../shop-dropped/1-before
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/shop-list?drop=1" >/dev/null ||
  fail "the demo shop refused to drop the demo shop from its list"
run_part 2-declined
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
# Today as German screens write it ("17. Dezember 2026").
months=(Januar Februar März April Mai Juni Juli August September Oktober November Dezember)
export SHOP_TODAY_DE="$(date +%-d). ${months[$((10#$(date +%m) - 1))]} $(date +%Y)"
"$app" --sync-port "$demo_server_port" --drive "$parts/3-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
for picture in 1-account 2-basket; do
  [ -s "$out/shop-dropped-next-start-$picture.png" ] || fail "no picture shop-dropped-next-start-$picture.png"
done
echo "shop-dropped-next-start: passed ($device, pictures in $out)"
