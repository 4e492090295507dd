#!/usr/bin/env bash
# The selected shop's store folder deleted between two starts (a cleaner emptied it; its sync state stayed), on
# the phone and the tablet: the next start syncs the shop before it opens the tabs, so the catalogue is there and
# not an empty page until the catalogue expires.
#   start-shop-stores-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-shop-stores-gone "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-shop-stores-gone"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
stores="$SHOPCLIENT_HOME/Library/Caches/resources/1"
[ -d "$stores" ] || fail "the first start left no store folder of the demo shop at $stores" "$out/first.log"
rm -rf "$stores"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
has "$out/second.log" "The stores of shop 1" "the next start"
[ -s "$out/start-shop-stores-gone-1-catalogue.png" ] || fail "no picture start-shop-stores-gone-1-catalogue.png"
echo "start-shop-stores-gone: passed ($device, pictures in $out)"
