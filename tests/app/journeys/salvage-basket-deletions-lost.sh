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

unshare --mount --propagation private bash "$src/tests/app/journeys/salvage-full-second-start.sh" "$name" "$documents" \
  "$app" "$demo_server_port" "$parts" "$src" >"$out/second-shell.log" 2>&1 ||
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
