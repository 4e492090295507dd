#!/usr/bin/env bash
# Days across time zones, through the executable against the demo servers, on one data directory for two starts
# in the French shop. The device's zones are rules with summer time (as the C library reads them, not zone
# names): the first start places the order of the french-account journey, whose detail is titled with the first
# zone's day; the second start is eleven hours further west (the device taken across the world), where the order
# still shows the day the shop dated it by, and the account's sync row shows the second zone's day in the shop's
# long form. The zones are chosen by the hour so that one of the days checked is not UTC's.
# On the phone or the tablet.
#   time-far-zone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
if [ $((10#$(date -u +%H))) -lt 10 ]; then
  # UTC+1 (central Europe in winter), then UTC-10 in December (summer south of the equator): the second day is
  # the one before UTC's.
  first='CET-1CEST,M3.5.0,M10.5.0/3' second='<-11>11<-10>,M9.5.0,M4.1.0/3'
else
  # UTC+14 in December (summer south of the equator): the order's day is the one after UTC's; then UTC+3.
  first='<+13>-13<+14>,M9.5.0,M4.1.0/3' second='<+03>-3'
fi
export TZ=$first
. "$src/tests/app/journeys/helpers.sh"
open_journey time-far-zone "$server_bin" "$src" "$out" "$device"
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/french-account.txt" >"$out/1-order.log" 2>&1 \
  || fail "the first start (the order, in $first) failed" "$out/1-order.log"
export TIME_ORDER_DAY_FR=$JOURNEY_DAY_0_FR
export TZ=$second
journey_days
# The second zone's day without its weekday, as the long form writes it ("17 décembre 2026").
export TIME_DAY_0_FR_LONG=${JOURNEY_DAY_0_FR#*, }
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/time-far-zone/2-moved.txt" >"$out/2-moved.log" 2>&1 \
  || fail "the second start (in $second) failed" "$out/2-moved.log"
echo "time-far-zone: passed"
