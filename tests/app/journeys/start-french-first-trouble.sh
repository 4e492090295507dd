#!/usr/bin/env bash
# A first start at the French shop while the shop's sync answers break off: the retry alert speaks French, the
# language of the shop being loaded, and with the shop back the retry loads the French shop, logged in.
#   start-french-first-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-french-first-trouble "$server_bin" "$src" "$out" "$device"

sync_trouble "cutchunked=300"
start_piped_app "$app" "$src/tests/app/journeys/start-french-first-trouble" "$out/journey.log"
run_part 1-cut
sync_trouble ""
run_part 2-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-cut 2-back; do
  [ -s "$out/start-french-first-trouble-$f.png" ] || fail "no picture start-french-first-trouble-$f.png"
done
echo "start-french-first-trouble: passed ($device, pictures in $out)"
