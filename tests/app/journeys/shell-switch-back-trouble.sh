#!/usr/bin/env bash
# The way back to the first shop while the shop's sync answers break off, then with the shop back: logged in at the
# demo shop with the drill in the basket, the user switches to the French shop; the way back fails, told in
# German, and the French shop stays whole; with the shop answering again the way back loads the demo shop, whose
# basket holds the drill once at its own price.
#   shell-switch-back-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-switch-back-trouble "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/shell-switch-back-trouble" "$out/journey.log"
run_part 1-french
sync_trouble "cutchunked=300"
run_part 2-back-cut
sync_trouble ""
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-cut 2-french-kept 3-basket; do
  [ -s "$out/shell-switch-back-trouble-$f.png" ] || fail "no picture shell-switch-back-trouble-$f.png"
done
echo "shell-switch-back-trouble: passed ($device, pictures in $out)"
