#!/usr/bin/env bash
# Scanning while the shop cannot be reached, in the French shop on the phone and the tablet: synced first, the
# demo shop is then taken out of reach (its port refuses connections, as without a network); a code nothing in
# the catalogue holds is read, and the count line says that the shop could not be searched instead of "no
# matching article" (upright and turned); the shop reachable again, the same code read once more finds nothing,
# and says so. The application reads its script from a pipe, in three parts, so that the shop changes between
# them.
#   scan-unreachable.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey scan-unreachable "$server_bin" "$src" "$out" "$device"
# The demo shop's control: its port refuses connections (as without a network), or takes them again.
out_of_reach() {
  control=$(curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/unreachable") \
    && curl -sf "http://$control/demo/unreachable" >/dev/null || fail "the demo shop could not be taken out of reach"
}
back_in_reach() { curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"; }

start_piped_app "$app" "$src/tests/app/journeys/scan-unreachable" "$out/journey.log"
run_part 1-synced && out_of_reach
run_part 2-scan-unreachable && back_in_reach
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"

for f in 1-not-searched 2-not-searched-turned 3-none; do
  [ -s "$out/scan-unreachable-$f.png" ] || fail "no picture scan-unreachable-$f.png"
done
echo "scan-unreachable: passed ($device, pictures in $out)"
