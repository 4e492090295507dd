#!/usr/bin/env bash
# An order's answer lost, then the bill changed before asking again: the drill's order (95,89) is placed and its
# answer lost; the user goes back, types DEMO10 and is told with the new bill (86,89) that the order may be held
# at 95,89; Send gets that order. The shop holds exactly one order, at the 95,89 it was sent with.
#   checkout-lost-then-changed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey checkout-lost-then-changed "$server_bin" "$src" "$out" "$device"

start_piped_app "$app" "$src/tests/app/journeys/checkout-lost-then-changed" "$out/journey.log"
run_part 1-changed
exec 3>&-
wait "$app_pid" || fail "the application failed" "$out/journey.log"

curl -sf "http://127.0.0.1:$demo_server_port/demo/orders" >"$out/orders.txt" || fail "the demo shop lists no orders"
[ "$(grep -c . "$out/orders.txt")" = 1 ] || fail "the shop should hold exactly one order" "$out/orders.txt"
grep -q "^DEMO-100001 demo 9589 " "$out/orders.txt" ||
  fail "the one order should be DEMO-100001 of demo at the 95,89 it was sent with" "$out/orders.txt"
for f in 1-lost 2-other-total 3-new-bill 4-held-order; do
  [ -s "$out/checkout-lost-then-changed-$f.png" ] || fail "no picture checkout-lost-then-changed-$f.png"
done
echo "checkout-lost-then-changed: passed ($device, pictures in $out)"
