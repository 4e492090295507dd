#!/usr/bin/env bash
# An update by hand answered "200 OK" with a web page (as a proxy or a network that wants a login in a browser
# would answer), on the phone and the tablet: the demo shop serves its later edition, but its sync answers are a web
# page; the alert names an answer that is no catalogue update (not a damaged one that a restart would mend) and
# the catalogue the user had stays; with the page gone, the next update brings the later edition.
#   net-sync-web-page.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-sync-web-page "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

start_piped_app "$app" "$src/tests/app/journeys/net-sync-web-page" "$out/journey.log"
run_part 1-synced
curl -sf -d "" "$shop/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"
sync_trouble "webpage=1"
run_part 2-web-page
sync_trouble ""
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-web-page 2-kept 3-back; do
  [ -s "$out/net-sync-web-page-$f.png" ] || fail "no picture net-sync-web-page-$f.png"
done
echo "net-sync-web-page: passed ($device, pictures in $out)"
