#!/usr/bin/env bash
# Lists kept while the shop cannot be reached, on the phone and the tablet: two lists saved; the demo shop taken
# out of reach; one list deleted and a new one saved, the orders asked for in vain; the shop reachable again.
# The application reads its script from a pipe, in parts, so that the shop changes between them.
#   acct-lists-offline.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey acct-lists-offline "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/acct-lists-offline"
log="$out/journey.log"

start_piped_app "$app" "$parts" "$log"
run_part 1-two-lists
control=$(curl -sf -d "" "$shop/demo/unreachable") || fail "the demo shop could not be taken out of reach"
curl -sf "http://$control/demo/unreachable" >/dev/null || fail "connections to the demo shop stayed open"
run_part 2-unreachable
curl -sf -d "" "http://$control/demo/reachable" >/dev/null || fail "the demo shop could not be reached again"
run_part 3-back-online
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$log"
# Each list once in the overview after the update: nothing doubled.
for name in Keller Werkstatt; do
  n=$(awk '/^rows: back online/ {on=1; next} /^rows: end/ {on=0} on' "$log" | grep -c "^\"$name\" " || true)
  [ "$n" = 1 ] || fail "the list $name shown $n times after the update" "$log"
done
echo "acct-lists-offline: passed ($device, pictures in $out)"
