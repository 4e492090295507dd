#!/usr/bin/env bash
# The shop withdraws the delivery method the user chose (the pick-up at the store) while the user goes through
# the later steps: the summary is refused, the delivery information is asked again, and back at the method step
# only the methods the shop offers now are shown, one of them ticked; going on reaches the shop's bill.
#   method-withdrawn.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey method-withdrawn "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
parts="$src/tests/app/journeys/method-withdrawn"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-remark
curl -sf -d "" "$shop/demo/delivery-method?id=3&offered=0" >/dev/null || fail "the demo shop kept its pick-up"
run_part 2-refused
exec 3>&-
wait "$app_pid" || fail "the start failed" "$out/first.log"
[ "$(grep -c "soap: getDeliveryInformation: 200" "$out/server.log")" -ge 2 ] ||
  fail "the delivery information was not asked again" "$out/server.log"
for f in method-withdrawn-1-refused method-withdrawn-2-methods method-withdrawn-3-summary; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "method-withdrawn: passed ($device, pictures in $out)"
