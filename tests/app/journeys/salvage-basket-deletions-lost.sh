#!/usr/bin/env bash
# A basket line deleted while the damaged basket's records wait to be brought back, and the record of that deletion
# lost before they come back: the user is told that lines deleted since may be back. The basket's store is cut short
# by 20 bytes between two starts; the second start has no room in the documents folder for its salvage (the articles
# told kept), then room again: the drill, kept in the copy, goes into the basket once more and its line is deleted.
# Then the record of deletions beside the store is lost: removed (salvage-basket-deletions-lost) or damaged, its keys
# overwritten (salvage-french-deletions-lost, the French shop). The third start brings the kept articles back, the
# drill among them, and says so in the shop's language besides the loss of the article the cut took.
# The second start's documents folder is a small file system of its own, as in salvage-basket-deleted.sh.
#   salvage-basket-deletions-lost.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR [french]
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5 shop=${6:-german}
name=salvage-basket-deletions-lost
[ "$shop" = french ] && name=salvage-french-deletions-lost
. "$src/tests/app/journeys/helpers.sh"
open_journey "$name" "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/$name"
documents=$SHOPCLIENT_HOME/Documents
store=$documents/resources/4711/33/33.dat

"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
has "$out/first.log" "basket: three articles" "the first start"
[ -s "$store" ] || fail "the basket's store is not where the journey cuts it" "$out/first.log"
truncate -s -20 "$store"

unshare --mount --propagation private bash -c '
  set -e
  documents=$1 app=$2 demo_server_port=$3 parts=$4 src=$5 name=$6
  . "$src/tests/app/journeys/helpers.sh"
  journey_name=$name
  held=$(mktemp -d)
  cp -a "$documents/." "$held/"
  mount -t tmpfs -o size=$(( $(du -sk "$held" | cut -f1) + 2048 ))k,mode=0700 "$name" "$documents"
  cp -a "$held/." "$documents/"
  rm -rf "$held"
  dd if=/dev/zero of="$documents/filler" bs=4096 2>/dev/null || true
  # 128 KiB left: room for a record, not for a new store (its buckets alone take 256 KiB).
  truncate -s -131072 "$documents/filler"
  touch "$documents/mounted"
  status=0
  (
    start_piped_app "$app" "$parts" "$JOURNEY_OUT/second.log"
    run_part 2-start-full
    rm -f "$documents/filler"
    run_part 3-drill-deleted
    exec 3>&-
    wait "$app_pid"
  ) || status=$?
  rm -f "$documents/filler" "$documents/mounted"
  kept=$(mktemp -d)
  cp -a "$documents/." "$kept/"
  umount "$documents"
  find "$documents" -mindepth 1 -delete
  cp -a "$kept/." "$documents/"
  rm -rf "$kept"
  exit $status
' full "$documents" "$app" "$demo_server_port" "$parts" "$src" "$name" >"$out/second-shell.log" 2>&1 ||
  fail "the second start failed (or the documents folder could not be mounted full)" "$out/second-shell.log"
[ ! -e "$documents/mounted" ] || fail "the full file system was not the application's own"
has "$out/second.log" "cannot be written now" "the salvage refused for want of room"
ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy is not kept for a later salvage" "$out/second.log"
[ -s "$store.opened-since-kept" ] || fail "the drill's deletion is not remembered beside the store" "$out/second.log"
if [ "$shop" = french ]; then
  # Every key's hex digits overwritten: no line names a key any more.
  sed -i 's/[0-9a-f]/z/g' "$store.opened-since-kept"
else
  rm "$store.opened-since-kept"
fi

"$app" --sync-port "$demo_server_port" --drive "$parts/4-start-with-room.txt" >"$out/third.log" 2>&1 ||
  fail "the third start failed" "$out/third.log"
has "$out/third.log" "basket: kept articles back, the drill too, told" "the third start"
if [ "$shop" = french ]; then
  has "$out/third.log" "33.dat.opened-since-kept cannot be read" "the damaged record logged"
else
  has "$out/third.log" "is missing): a record deleted since may come back" "the lost record logged"
fi
! ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy kept aside is still waiting" "$out/third.log"
[ ! -e "$store.opened-since-kept" ] || fail "the record of deletions outlived the last copy" "$out/third.log"
for f in 1-kept 2-deleted 3-told 4-basket; do
  [ -s "$out/$name-$f.png" ] || fail "no picture $name-$f.png" "$out/third.log"
done
echo "$name: passed ($device, pictures in $out)"
