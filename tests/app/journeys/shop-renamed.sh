#!/usr/bin/env bash
# A shop renamed at the server while it is the chosen one, on the phone and the tablet: logged in at the demo
# shop, whose account row names it "Demo-Shop"; the shop's list is changed at the server (its loopback control)
# to call it "Werkzeug-Shop Nord"; after an update by hand the account row and the shop choice give the new name,
# with no question and the demo shop still chosen.
#   shop-renamed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shop-renamed "$server_bin" "$src" "$out" "$device"
start_piped_app "$app" "$src/tests/app/journeys/shop-renamed" "$JOURNEY_OUT/journey.log"
run_part 1-before
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/shop-list?name1=Werkzeug-Shop%20Nord" >/dev/null ||
  fail "the demo shop refused the renamed shop list"
run_part 2-renamed
exec 3>&-
wait "$app_pid" || fail "the application failed" "$JOURNEY_OUT/journey.log"
for picture in shop-renamed-1-account shop-renamed-2-choice; do
  [ -s "$JOURNEY_OUT/$picture.png" ] || fail "no picture $picture.png"
done
echo "shop-renamed: passed ($device, pictures in $out)"
