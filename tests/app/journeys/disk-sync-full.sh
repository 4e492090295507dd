#!/usr/bin/env bash
# A catalogue update on a device whose caches folder (where the catalogue is kept) has no room left: the update
# cannot write its state before it commits, commits nothing, and the user is told that the storage is full (not to
# restart the application, which would not help); the catalogue synced before stays whole and usable, at its prices.
# The caches folder is a small file system of its own holding what the folder held, filled to its last block, in a
# mount namespace of the application's own (so nothing outside the run sees it and nothing is left mounted).
#   disk-sync-full.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey disk-sync-full "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/disk-sync-full"
caches=$SHOPCLIENT_HOME/Library/Caches

"$app" --sync-port "$demo_server_port" --drive "$parts/1-synced.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"

unshare --mount --propagation private bash -c '
  set -e
  held=$(mktemp -d)
  cp -a "$1/." "$held/"
  mount -t tmpfs -o size=$(( $(du -sk "$held" | cut -f1) + 1024 ))k,mode=0700 disk-sync-full "$1"
  cp -a "$held/." "$1/"
  rm -rf "$held"
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
  touch "$1/mounted"
  exec "$2" --sync-port "$3" --drive "$4"
' full "$caches" "$app" "$demo_server_port" "$parts/2-update-full.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed (or the caches folder could not be mounted full)" "$out/second.log"
[ ! -e "$caches/mounted" ] || fail "the full file system was not the application's own"
has "$out/second.log" "Cannot write the sync state" "the refused state logged"
for f in disk-sync-full-1-told disk-sync-full-2-old-catalogue; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "disk-sync-full: passed ($device, pictures in $out)"
