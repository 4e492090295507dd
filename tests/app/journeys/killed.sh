#!/usr/bin/env bash
# The killed journey: the application killed with SIGKILL (as a phone's system ends a program) right after what
# the user did, then started again on the same data directory, which must hold what the user last did: lines put
# into the basket, a quantity changed, a line swiped away, a favourite, a list saved, a currency chosen; and an
# order sent while the shop holds its answer: after the restart the same basket sent again gets the order the
# shop placed before the kill, never a second one. Each start's script marks its kill point ("kill point: ...")
# in its log (for the order, once the shop holds it too); this script waits for that (bounded), then kills.
#   killed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey killed "$server_bin" "$src" "$out" "$device"
shop="http://127.0.0.1:$demo_server_port"
scripts=$src/tests/app/journeys/killed
orders_held() { curl -sf "$shop/demo/orders" | grep -c . || true; }

. "$src/tests/app/journeys/kill-point.sh"
# The basket tab's total in the view tree printed after "total: MARK" in a start's log, in the shop's number
# format.
total() {  # start, mark, amount pattern
  awk -v m="total: $2" '$0 == m {on=1; next} /^(total|kill point): / {on=0} on' "$out/$1.log" |
    grep -qE "UILabel .* text=\"$3\"" || fail "the basket's total at \"$2\" is not $3" "$out/$1.log"
}

for name in killed-1-basket-added killed-2-quantity killed-3-removed killed-4-favourite killed-5-list killed-6-currency; do
  run_and_kill "$app" "$scripts" "$name" "killed_at_mark $name"
done
# Each start found what the one before had left at its kill.
total killed-2-quantity "after adding" 'Euro 209,98'
total killed-2-quantity "quantity changed" 'Euro 389,96'
total killed-3-removed "after the quantity" 'Euro 389,96'
total killed-3-removed "line removed" 'Euro 119,99'
total killed-4-favourite "after the removal" 'Euro 119,99'
# The shop takes the next order and holds its answer: the kill comes while the application waits for it.
curl -sf -d "" "$shop/demo/misbehave?operation=placeOrder&reply=stall" >/dev/null || fail "the demo shop refused to hold the answer"
run_and_kill "$app" "$scripts" killed-7-order '[ "$(orders_held)" = 1 ] && killed_at_mark killed-7-order'
total killed-7-order "after the currency" 'USD 111,10'
"$app" --sync-port "$demo_server_port" --drive "$scripts/killed-8-order-again.txt" >"$out/killed-8-order-again.log" 2>&1 \
  || fail "the start after the killed order failed" "$out/killed-8-order-again.log"
[ "$(orders_held)" = 1 ] || fail "the order sent again was placed a second time" "$out/server.log"
# Nothing stored was found damaged at a start.
damaged=$(find "$out/home" -name '*.damaged-*' -print)
[ -z "$damaged" ] || fail "stored files set aside as damaged: $damaged"
for f in killed-1-after-adding killed-2-after-quantity killed-3-after-favourite killed-4-after-list killed-5-after-currency \
         killed-6-same-order; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "killed: passed"
