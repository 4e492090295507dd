#!/usr/bin/env bash
# The store of the user's shopping lists cut short by 20 bytes between two starts (a disk or a copy that ended
# early): the second start keeps the lists written before the cut, tells the user the lists were damaged and the
# readable ones kept, and keeps the damaged file set aside.
#   salvage-lists-cut.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey salvage-lists-cut "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/salvage-lists-cut"
store=$SHOPCLIENT_HOME/Documents/resources/4711/21/21.dat

"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
has "$out/first.log" "lists: saved" "the first start"
[ -s "$store" ] || fail "the lists' store is not where the journey cuts it" "$out/first.log"
truncate -s -20 "$store"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
has "$out/second.log" "lists: after the cut" "the second start"
has "$out/second.log" "whole records kept, 1 lost" "the salvage of the lists' store"
ls "$store".damaged-* >/dev/null 2>&1 || fail "the damaged store is not kept aside" "$out/second.log"
for f in salvage-lists-cut-1-notice salvage-lists-cut-2-lists; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/second.log"
done
echo "salvage-lists-cut: passed ($device, pictures in $out)"
