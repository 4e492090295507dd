#!/usr/bin/env bash
# A store of another shop than the selected one damaged between two starts, on the phone and the tablet: the next
# start opens the selected shop's catalogue without a sync (before, every start synced the selected shop, which
# cannot mend another shop's store); the damage waits for that shop's own sync.
#   start-other-shop-damaged.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-other-shop-damaged "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-other-shop-damaged"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-both-shops.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
french="$SHOPCLIENT_HOME/Library/Caches/resources/2"
store=$(find "$french" -mindepth 2 -maxdepth 2 -name '*.dat' | head -n 1)
[ -n "$store" ] || fail "the first start left no store of the French shop in $french" "$out/first.log"
: >"$store"
for n in 2 3; do
  before=$(grep -c "demo-server: sync:" "$out/server.log" || true)
  "$app" --sync-port "$demo_server_port" --drive "$parts/2-next-start.txt" >"$out/start-$n.log" 2>&1 ||
    fail "start $n failed" "$out/start-$n.log"
  after=$(grep -c "demo-server: sync:" "$out/server.log" || true)
  [ "$after" = "$before" ] || fail "start $n synced $((after - before)) times, not never" "$out/server.log"
done
[ -f "$store" ] || fail "the French shop's damaged store was moved before that shop's own sync"
[ -s "$out/start-other-shop-damaged-1-catalogue.png" ] || fail "no picture start-other-shop-damaged-1-catalogue.png"
echo "start-other-shop-damaged: passed ($device, pictures in $out)"
