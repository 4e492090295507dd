#!/usr/bin/env bash
# Searching while the shop cannot be reached, on the phone and the tablet: synced first, the demo shop is then
# taken out of reach (its port refuses connections, as without a network); a word only the shop's server finds
# shows that the shop could not be searched instead of "no results"; the shop reachable again, the same word
# brings the server's hits. The application reads its script from a pipe, in three parts, so that the shop
# changes between them.
#   search-unreachable.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey search-unreachable "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/search-unreachable"
log="$out/journey.log"

start_piped_app "$app" "$parts" "$log"

run_part 1-synced
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-search-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$log"

for f in 1-not-searched 2-back; do
  [ -s "$out/search-unreachable-$f.png" ] || fail "no picture search-unreachable-$f.png"
done
echo "search-unreachable: passed ($device, pictures in $out)"
