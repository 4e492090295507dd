#!/usr/bin/env bash
# A start after the shop's stock store was cut to nothing: the store is set aside and the stock comes back in that
# same start, so the drill's stock per warehouse is the catalogue's, not an empty one.
#   start-stock-damaged.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-stock-damaged "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-stock-damaged"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
store="$SHOPCLIENT_HOME/Library/Caches/resources/1/3/3.dat"
[ -s "$store" ] || fail "the first start left no stock store at $store" "$out/first.log"
: >"$store"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
has "$out/second.log" "lost: every STOCK record of domain 1" "the second start"
[ -s "$out/start-stock-damaged-1-stock.png" ] || fail "no picture start-stock-damaged-1-stock.png"
echo "start-stock-damaged: passed ($device, pictures in $out)"
