#!/usr/bin/env bash
# A shop switch while the shop's sync answers break off, on the phone and the tablet: logged in at the demo shop,
# the user chooses the French shop; its first sync's answer ends partway, and again when the user tries once more;
# each time the alert says the connection broke off (in the language of the shop being synced) and the demo shop,
# its login and its catalogue stay whole and usable. With the trouble over, the switch loads the French shop.
#   net-switch-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-switch-trouble "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/net-switch-trouble" "$out/journey.log"
run_part 1-synced
sync_trouble "cutchunked=300"
run_part 2-switch-cut
run_part 3-retry-cut
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-cut 2-old-shop 3-back; do
  [ -s "$out/net-switch-trouble-$f.png" ] || fail "no picture net-switch-trouble-$f.png"
done
echo "net-switch-trouble: passed ($device, pictures in $out)"
