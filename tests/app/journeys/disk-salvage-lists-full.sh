#!/usr/bin/env bash
# The store of the user's shopping lists cut short by 20 bytes between two starts, and the second start without room
# in the documents folder for the store's salvage: the user is told the lists are kept, the copy set aside is kept for
# a later salvage, and the third start, with room, brings the whole lists back (the partial loss told).
# In the second start the documents folder is a small file system of its own holding what the folder held, with
# less room left than a new store takes, in a mount namespace of the application's own (nothing outside the run sees
# it and nothing is left mounted); what it holds when the application has ended is copied back for the next start.
#   disk-salvage-lists-full.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey disk-salvage-lists-full "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/disk-salvage-lists-full"
documents=$SHOPCLIENT_HOME/Documents
store=$documents/resources/4711/21/21.dat

"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
has "$out/first.log" "lists: saved" "the first start"
[ -s "$store" ] || fail "the lists' store is not where the journey cuts it" "$out/first.log"
truncate -s -20 "$store"

unshare --mount --propagation private bash -c '
  set -e
  held=$(mktemp -d)
  cp -a "$1/." "$held/"
  mount -t tmpfs -o size=$(( $(du -sk "$held" | cut -f1) + 2048 ))k,mode=0700 disk-salvage-lists-full "$1"
  cp -a "$held/." "$1/"
  rm -rf "$held"
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
  # 128 KiB left: room for a record, not for a new store (its buckets alone take 256 KiB).
  truncate -s -131072 "$1/filler"
  touch "$1/mounted"
  status=0
  "$2" --sync-port "$3" --drive "$4" || status=$?
  rm -f "$1/filler" "$1/mounted"
  kept=$(mktemp -d)
  cp -a "$1/." "$kept/"
  umount "$1"
  find "$1" -mindepth 1 -delete
  cp -a "$kept/." "$1/"
  rm -rf "$kept"
  exit $status
' full "$documents" "$app" "$demo_server_port" "$parts/2-start-full.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed (or the documents folder could not be mounted full)" "$out/second.log"
[ ! -e "$documents/mounted" ] || fail "the full file system was not the application's own"
has "$out/second.log" "lists: kept aside" "the second start"
has "$out/second.log" "cannot be written now" "the salvage refused for want of room"
ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy is not kept for a later salvage" "$out/second.log"

"$app" --sync-port "$demo_server_port" --drive "$parts/3-start-with-room.txt" >"$out/third.log" 2>&1 ||
  fail "the third start failed" "$out/third.log"
has "$out/third.log" "lists: brought back" "the third start"
has "$out/third.log" "kept since it could not be written" "the salvage at the start with room"
! ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy kept aside is still waiting" "$out/third.log"
for f in disk-salvage-lists-full-1-kept disk-salvage-lists-full-2-back disk-salvage-lists-full-3-lists; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/third.log"
done
echo "disk-salvage-lists-full: passed ($device, pictures in $out)"
