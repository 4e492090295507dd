#!/usr/bin/env bash
# A later edition of the catalogue reaches open screens, on the phone and the tablet: the hand tools department is
# open at the demo shop's first edition; the demo shop is told (on its loopback control) to serve its later
# edition (the department renamed, the claw hammer dearer, the spirit level gone); an update by hand brings it,
# and the open list, the catalogue's tile and the department opened again show the new edition.
#   edition.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey edition "$server_bin" "$src" "$out" "$device"
start_piped_app "$app" "$src/tests/app/journeys/edition" "$out/journey.log"
run_part held
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/edition?n=2" >/dev/null || fail "the demo shop refused the edition"
run_part synced
exec 3>&-
wait "$app_pid" || fail "the application failed" "$out/journey.log"
for picture in edition-1-department edition-2-catalogue; do
  [ -s "$out/$picture.png" ] || fail "no picture $picture.png"
done
echo "edition: passed ($device, pictures in $out)"
