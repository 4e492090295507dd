#!/usr/bin/env bash
# The French shop chosen from the question that follows the chosen shop's drop from the server's shop list, on the
# phone and the tablet: logged in at the demo shop with the drill in the basket, the shop's list is changed at the
# server (its loopback control) to name the French shop alone. An update asks whether to choose the shop anew; the
# user chooses the French shop while the shop's syncs answer with a server error: the sync screen and the failure
# speak French, and the demo shop stays the user's, in German. Once the syncs answer again, the question comes with
# the next update and the French shop is synced and shown in French.
#   shop-dropped-french-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-dropped-french-trouble "$server_bin" "$src" "$out" "$device"
start_piped_app "$app" "$src/tests/app/journeys/shop-dropped-french-trouble" "$out/journey.log"
run_part ../shop-dropped/1-before
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/shop-list?drop=1" >/dev/null ||
  fail "the demo shop refused to drop the demo shop from its list"
run_part 2-question
sync_trouble "status=500"
run_part 3-french-fails
sync_trouble ""
run_part 4-french
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for picture in 1-failed 2-demo-shop 3-french; do
  [ -s "$out/shop-dropped-french-trouble-$picture.png" ] || fail "no picture shop-dropped-french-trouble-$picture.png"
done
echo "shop-dropped-french-trouble: passed ($device, pictures in $out)"
