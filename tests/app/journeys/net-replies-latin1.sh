#!/usr/bin/env bash
# Every answer of the shop's login and checkout services sent in ISO 8859-1, the charset named only by the
# Content-Type (no encoding declared), on the phone and the tablet: the login goes through and the checkout's
# delivery methods and address show their umlauts as the shop wrote them, not as an unreadable reply.
#   net-replies-latin1.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-replies-latin1 "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"

curl -sf -d "" "$shop/demo/misbehave?operation=&reply=latin1&count=100" >/dev/null ||
  fail "the demo shop could not be made to answer in ISO 8859-1"
start_piped_app "$app" "$src/tests/app/journeys/net-replies-latin1" "$out/journey.log"
run_part 1-checkout
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
has "$out/server.log" "soap: login: 200 (latin1)" "the login was not answered in ISO 8859-1"
has "$out/server.log" "soap: getDeliveryInformation: 200 (latin1)" "the delivery information was not answered in ISO 8859-1"
for f in 1-methods 2-address; do
  [ -s "$out/net-replies-latin1-$f.png" ] || fail "no picture net-replies-latin1-$f.png"
done
echo "net-replies-latin1: passed ($device, pictures in $out)"
