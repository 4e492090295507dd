#!/usr/bin/env bash
# A repriced line beside an article the shop stopped offering, on the phone and the tablet: the drill, the
# screwdriver set and the spirit level go into the basket at the demo shop's first edition; the shop is told (on its
# loopback control) to bill the drill at 99.99 and to serve its later edition, without the spirit level. The
# basket has no price for the spirit level's row then, and the summary still names the drill's other amount.
#   summary-gone-repriced.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey summary-gone-repriced "$server_bin" "$src" "$out" "$device"
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/price?shop=1&article=1&cents=9999" >/dev/null ||
  fail "the demo shop refused the price"
parts_around_edition "$app" "$src/tests/app/journeys" 2 summary-gone/basket summary-gone-repriced/summary \
  summary-gone-repriced-1-summary
echo "summary-gone-repriced: passed ($device, pictures in $out)"
