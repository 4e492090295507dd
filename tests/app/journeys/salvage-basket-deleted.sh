#!/usr/bin/env bash
# A basket line deleted while the damaged basket's records wait to be brought back stays deleted. The basket's store
# is cut short by 20 bytes between two starts; the second start has no room in the documents folder for its salvage
# (the user is told the articles are kept), then room again: the user puts the drill, kept in the copy, into the
# basket once more and deletes its line. The third start brings the kept articles back, but not the drill.
# The second start's documents folder is a small file system of its own in a mount namespace of the application's
# own (salvage-full-second-start.sh, as in disk-salvage-lists-full.sh); the application reads its script in parts
# from a pipe, and the space is given back between the parts; what the folder holds at the end is copied back for
# the third start.
#   salvage-basket-deleted.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey salvage-basket-deleted "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/salvage-basket-deleted"
documents=$SHOPCLIENT_HOME/Documents
store=$documents/resources/4711/33/33.dat

"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
has "$out/first.log" "basket: three articles" "the first start"
[ -s "$store" ] || fail "the basket's store is not where the journey cuts it" "$out/first.log"
truncate -s -20 "$store"

unshare --mount --propagation private bash "$src/tests/app/journeys/salvage-full-second-start.sh" salvage-basket-deleted "$documents" \
  "$app" "$demo_server_port" "$parts" "$src" >"$out/second-shell.log" 2>&1 ||
  fail "the second start failed (or the documents folder could not be mounted full)" "$out/second-shell.log"
[ ! -e "$documents/mounted" ] || fail "the full file system was not the application's own"
has "$out/second.log" "cannot be written now" "the salvage refused for want of room"
ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy is not kept for a later salvage" "$out/second.log"
[ -s "$store.opened-since-kept" ] || fail "the drill's deletion is not remembered beside the store" "$out/second.log"

"$app" --sync-port "$demo_server_port" --drive "$parts/4-start-with-room.txt" >"$out/third.log" 2>&1 ||
  fail "the third start failed" "$out/third.log"
has "$out/third.log" "basket: kept articles back, the drill not" "the third start"
has "$out/third.log" "1 deleted since, which stay deleted" "the salvage at the start with room"
! ls "$store".unsalvaged-* >/dev/null 2>&1 || fail "the copy kept aside is still waiting" "$out/third.log"
[ ! -e "$store.opened-since-kept" ] || fail "the remembered deletions outlived the last copy" "$out/third.log"
for f in salvage-basket-deleted-1-kept salvage-basket-deleted-2-deleted salvage-basket-deleted-3-told \
  salvage-basket-deleted-4-basket; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/third.log"
done
echo "salvage-basket-deleted: passed ($device, pictures in $out)"
