#!/usr/bin/env bash
# The application ended while it wrote back the basket's store (deleted while open): the copy was whole, its rename
# into place had not happened. The next start puts the copy in place: the basket as the user left it, no loss told.
#   files-write-back-cut-off.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-write-back-cut-off "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-write-back-cut-off"
store=$SHOPCLIENT_HOME/Documents/resources/4711/33/33.dat

"$app" --sync-port "$demo_server_port" --drive "$parts/1-basket.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
[ -s "$store" ] || fail "the basket's store is not where the journey moves it" "$out/first.log"
mv "$store" "$store.back"

"$app" --sync-port "$demo_server_port" --drive "$parts/2-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
if grep -q "the store was deleted" "$out/second.log"; then fail "the second start found a store lost" "$out/second.log"; fi
has "$out/second.log" "33.dat: its write-back was cut off by the end of the app; finished from" "the copy put in place"
[ -s "$store" ] && [ ! -e "$store.back" ] || fail "the copy is not in place" "$out/second.log"
[ -s "$out/files-write-back-cut-off-basket.png" ] || fail "no picture files-write-back-cut-off-basket.png"
echo "files-write-back-cut-off: passed ($device, pictures in $out)"
