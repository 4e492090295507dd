#!/usr/bin/env bash
# A file where a data folder belongs before the first start (the caches folder, the folder above it, the documents
# folder), as a person at the shell or a backup tool might leave it: the start sets it aside and names it, the first
# sync is kept, and the next start shows the catalogue it kept.
#   files-data-folder-a-file.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-data-folder-a-file "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-data-folder-a-file"

for CASE in caches library documents; do
  export CASE SHOPCLIENT_HOME=$out/home-$CASE
  mkdir -p "$SHOPCLIENT_HOME/Library"
  case $CASE in
    caches) blocked=$SHOPCLIENT_HOME/Library/Caches ;;
    library) blocked=$SHOPCLIENT_HOME/Library; rmdir "$blocked" ;;
    documents) blocked=$SHOPCLIENT_HOME/Documents ;;
  esac
  echo "not a folder" >"$blocked"
  "$app" --sync-port "$demo_server_port" --drive "$parts/first-start.txt" >"$out/$CASE-first.log" 2>&1 ||
    fail "the first start ($CASE) failed" "$out/$CASE-first.log"
  has "$out/$CASE-first.log" "Something other than" "the file in the way named ($CASE)"
  has "$out/$CASE-first.log" " at $blocked moved to $blocked.damaged-" "the file in the way set aside ($CASE)"
  [ -d "$blocked" ] || fail "no folder at $blocked ($CASE)" "$out/$CASE-first.log"
  grep -qx "not a folder" "$blocked".damaged-* || fail "the file set aside lost its contents ($CASE)"
  "$app" --sync-port "$demo_server_port" --drive "$parts/next-start.txt" >"$out/$CASE-next.log" 2>&1 ||
    fail "the next start ($CASE) failed" "$out/$CASE-next.log"
  for f in first next; do
    [ -s "$out/files-data-folder-a-file-$CASE-$f.png" ] || fail "no picture files-data-folder-a-file-$CASE-$f.png"
  done
done
echo "files-data-folder-a-file: passed ($device, pictures in $out)"
