#!/usr/bin/env bash
# A net bill whose VAT is not the basket's, on the phone and the tablet: in the demo shop that keeps its prices
# without VAT, its customer (netto) puts the drill into the basket at 107,09 (89,99 and 19 % VAT). The shop is told
# (on its loopback control) to bill 20 % VAT: the net line and the subtotal are the basket's 89,99 to the cent, but
# the VAT below them is 18,00 and 1,18 on the 5,90 delivery, the total 115,07. The summary names the goods with
# VAT, 107,09 in the basket and 107,99 in this order, before Send; the order sent is billed at the total the user
# was shown. Then the same in the French shop (10 % billed where 8,1 % is added), told in French.
#   bill-net-vat.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey bill-net-vat "$server_bin" "$src" "$out" "$device"
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopNetPrices "$out/bundle" ||
  fail "no bundle of the net-price shop"
export SHOPCLIENT_BUNDLE=$out/bundle
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/vat?shop=1&perMille=200" >/dev/null ||
  fail "the demo shop refused the VAT rate"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/bill-net-vat/summary.txt" >"$out/journey.log" 2>&1 \
  || fail "the journey failed" "$out/journey.log"
[ -s "$out/bill-net-vat-2-summary.png" ] || fail "no picture bill-net-vat-2-summary.png"
# The French shop on a fresh installation, told to bill 10 % VAT where its catalogue adds 8,1 %.
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/vat?shop=2&perMille=100" >/dev/null ||
  fail "the demo shop refused the French shop's VAT rate"
SHOPCLIENT_HOME=$out/home-french "$app" --sync-port "$demo_server_port" \
  --drive "$src/tests/app/journeys/bill-net-vat/summary-french.txt" >"$out/journey-french.log" 2>&1 \
  || fail "the French journey failed" "$out/journey-french.log"
[ -s "$out/bill-net-vat-3-french.png" ] || fail "no picture bill-net-vat-3-french.png"
curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 2 ] || fail "the shop should hold exactly two orders" "$out/orders.txt"
grep -q "^DEMO-100001 netto 11507 " "$out/orders.txt" ||
  fail "the first order should be DEMO-100001 of netto at the summary's 115,07" "$out/orders.txt"
grep -q "^DEMO-100002 netto 24506 " "$out/orders.txt" ||
  fail "the second order should be DEMO-100002 of netto at the French summary's 245,06" "$out/orders.txt"
echo "bill-net-vat: passed ($device, pictures in $out)"
