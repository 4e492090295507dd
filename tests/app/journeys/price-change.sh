#!/usr/bin/env bash
# A price that changed since the last sync, on the phone and the tablet: the basket holds the drill at the synced
# 89.99 and the impact driver; the demo shop is told (on its loopback control address) to bill the drill at 99.99
# from now on; the checkout's summary names the amounts that differ from the basket before Send.
#   price-change.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey price-change "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
curl -sf -d "" "$shop/demo/price?shop=1&article=1&cents=9999" >/dev/null || fail "the demo shop refused the price"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/price-change/price-change.txt" >"$out/journey.log" 2>&1 \
  || fail "the journey failed" "$out/journey.log"
[ -s "$out/price-change-1-summary.png" ] || fail "no picture price-change-1-summary.png"
echo "price-change: passed ($device, pictures in $out)"
