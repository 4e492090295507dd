#!/usr/bin/env bash
# A refused bill whose renewal's answer is lost: the drill goes to the summary with DEMO10 (86,89), the demo shop
# ends the voucher and refuses the order; the shop is then told to lose the next two answers of getSummary, so the
# Send that asks for a new bill gets none, not even when it is asked again after a new login. The user reads that
# the answer broke off and no order was sent, the summary still says its bill no longer holds and the shop holds
# no order. The next Send asks for the bill again, not the order: it comes without the voucher (95,89) and only
# the Send after it places the order. The shop holds exactly that one order.
#   checkout-renewal-lost.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey checkout-renewal-lost "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
orders_held() { curl -sf "$shop/demo/orders" | grep -c . || true; }

start_piped_app "$app" "$src/tests/app/journeys/checkout-renewal-lost" "$out/journey.log"
run_part 1-summary
curl -sf -d "" "$shop/demo/voucher?valid=0" >/dev/null || fail "the demo shop kept the voucher"
run_part 2-refused
# Lost twice: the renewal is asked again after a new login, and that answer is lost as well.
curl -sf -d "" "$shop/demo/misbehave?operation=getSummary&reply=drop&count=2" >/dev/null ||
  fail "the demo shop keeps every answer"
run_part 3-renewal-lost
[ "$(orders_held)" = 0 ] || fail "an order left while the bill was out of date" "$out/journey.log"
run_part 4-renewed
exec 3>&-
wait "$app_pid" || fail "the application failed" "$out/journey.log"

curl -sf "$shop/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the new bill's 95,89" "$out/orders.txt"
for f in 1-summary 2-refused 3-renewal-lost 4-still-out-of-date 5-new-bill 6-ordered; do
  [ -s "$out/checkout-renewal-lost-$f.png" ] || fail "no picture checkout-renewal-lost-$f.png"
done
echo "checkout-renewal-lost: passed ($device, pictures in $out)"
