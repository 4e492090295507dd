#!/usr/bin/env bash
# The documents folder full at the first start: as the shop list shows, the user is told that nothing of theirs can
# be kept past this run. They choose the shop, log in and put the drill into the basket (told it is not stored).
# Room then comes back before the application ends: the next start opens the chosen shop (no shop list again) with
# the drill in the basket, and the list "Keller" the basket was saved as (refused then, told) holds it. The
# documents folder is a small file system of its own, filled up, mounted in a mount
# namespace of the application's own (so nothing outside the run sees it and nothing is left mounted); what it
# holds when the application has ended is copied into the real folder for the next start.
#   disk-documents-full.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey disk-documents-full "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/disk-documents-full"
documents=$SHOPCLIENT_HOME/Documents
kept=$out/documents-kept
mkdir -p "$documents" "$kept"

# The first start reads its script from a pipe, so that room is made between its parts. Inside the namespace the
# folder is mounted full; the file "make-room" in OUT_DIR has the filler deleted ("room-made" answers), and once the
# application has ended the folder's content is copied out.
mkfifo "$out/script"
unshare --mount --propagation private bash -c '
  set -e
  mount -t tmpfs -o size=4m,mode=0700 disk-documents-full "$1"
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
  touch "$1/mounted"
  (until [ -e "$5/make-room" ]; do sleep 0.1; done; rm -f "$1/filler"; touch "$5/room-made") &
  status=0
  "$2" --sync-port "$3" --drive - <"$5/script" || status=$?
  rm -f "$1/filler" "$1/mounted"
  cp -a "$1/." "$4/"
  exit $status
' full "$documents" "$app" "$demo_server_port" "$kept" "$out" >"$out/first.log" 2>&1 &
app_pid=$!
piped_parts=$parts piped_log=$out/first.log
exec 3>"$out/script"

run_part 1-first-start
[ ! -e "$documents/mounted" ] || fail "the full file system was not the application's own"
has "$out/first.log" "The documents folder takes nothing" "the refusal logged"
touch "$out/make-room"
for _ in $(seq 1 100); do [ -e "$out/room-made" ] && break; sleep 0.1; done
[ -e "$out/room-made" ] || fail "no room was made" "$out/first.log"
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
cp -a "$kept/." "$documents/"

"$app" --sync-port "$demo_server_port" --drive "$parts/2-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
for f in disk-documents-full-1-told disk-documents-full-2-basket-not-stored disk-documents-full-2b-list-not-stored \
  disk-documents-full-3-basket-kept disk-documents-full-4-list-kept; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "disk-documents-full: passed ($device, pictures in $out)"
