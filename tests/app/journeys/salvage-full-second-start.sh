#!/usr/bin/env bash
# The second start of the salvage-basket journeys, run in a mount namespace of its own (unshare --mount): the
# documents folder is a small file system holding what it held, with 128 KiB left, so the salvage has no room; the
# application reads its script in parts from a pipe (2-start-full, then, the space given back, 3-drill-deleted), and
# what the folder holds at the end is copied back for the next start.
#   salvage-full-second-start.sh NAME DOCUMENTS SHOPCLIENT DEMO_SERVER_PORT PARTS_DIR SOURCE_DIR
set -e
name=$1 documents=$2 app=$3 demo_server_port=$4 parts=$5 src=$6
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
