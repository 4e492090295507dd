#!/usr/bin/env bash
# The basket journey on the phone, through the executable against the demo servers, on one data directory for two
# starts: three articles put into the basket and one swiped away (first start); after the restart the swiped row
# is still away, a pull syncs the basket, a new shopping list is named, the basket's articles go onto it through
# the list wheel, and the basket is sent by e-mail (the log records what was sent).
#   basket.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4
. "$src/tests/app/journeys/helpers.sh"
open_journey basket "$server_bin" "$src" "$out" phone

# The basket rows the view tree printed after the echoed marker, up to the next marker.
rows() { awk -v m="rows: $2" '$0 ~ m {on=1; next} /^rows: / {on=0} on' "$1" | grep -c "CustomBasketArticlePositionCell" || true; }

for run in first second; do
  "$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/basket/basket-$run.txt" >"$out/$run.log" 2>&1 \
    || fail "the $run start failed" "$out/$run.log"
done
[ "$(rows "$out/first.log" "three added")" = 3 ] || fail "three rows expected after the adds" "$out/first.log"
[ "$(rows "$out/first.log" "one swiped away")" = 2 ] || fail "two rows expected after the swipe" "$out/first.log"
[ "$(rows "$out/second.log" "after the restart")" = 2 ] || fail "the swiped row came back after the restart" "$out/second.log"
has "$out/second.log" "1 x Schlagschrauber" second
has "$out/second.log" "1 x Winkelschleifer 125 mm" second
has "$out/second.log" 'mail sent: "Meine Einkaufsliste", 0 recipient(s), 0 attachment(s)' second
for f in basket-1-three basket-2-swiped basket-3-synced basket-4-menu basket-5-naming basket-6-wheel basket-7-mail; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/second.log"
done
echo "basket: passed"
