#!/usr/bin/env bash
# A first start whose first load is answered "200 OK" with a web page (a network that wants a login in a browser),
# on the phone and the tablet: the alert names an answer that is no catalogue and offers a retry, without speaking
# of a catalogue that stays (there is none yet); with the page gone, the retry loads the catalogue.
#   start-sync-web-page.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-sync-web-page "$server_bin" "$src" "$out" "$device"

sync_trouble "webpage=1"
start_piped_app "$app" "$src/tests/app/journeys/start-sync-web-page" "$out/journey.log"
run_part 1-web-page
sync_trouble ""
run_part 2-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-web-page 2-back; do
  [ -s "$out/start-sync-web-page-$f.png" ] || fail "no picture start-sync-web-page-$f.png"
done
echo "start-sync-web-page: passed ($device, pictures in $out)"
