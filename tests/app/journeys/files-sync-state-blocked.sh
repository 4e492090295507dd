#!/usr/bin/env bash
# A file where the catalogue's sync states or its search indexes are kept, as a cleaning tool or a person at the shell
# might leave it: while the application runs, the states' folder and the indexes' folder replaced by files before an
# update by hand; between two runs, the catalogue domain's state folder. Each update brings the shop's later edition,
# what was in the way set aside and named; no alert asks for a restart (which would not have helped: the file stayed
# in the way of every later update).
#   files-sync-state-blocked.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-sync-state-blocked "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-sync-state-blocked"
states=$SHOPCLIENT_HOME/Library/Caches/sync indexes=$SHOPCLIENT_HOME/Library/Caches/idx

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-synced
[ -d "$states" ] && [ -d "$indexes" ] || fail "no sync states or indexes where the journey blocks them" "$out/first.log"
curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/edition?n=2" >/dev/null || fail "the demo shop refused edition 2"
rm -r "$states" && echo "not the states" >"$states"
rm -r "$indexes" && echo "not the indexes" >"$indexes"
run_part 2-update
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
[ -d "$states" ] && [ -d "$indexes" ] || fail "a file in the states' or the indexes' way is still there" "$out/first.log"
[ -s "$indexes/1/1.idx" ] || fail "the articles' index was not written again" "$out/first.log"
has "$out/first.log" "Something other than a folder of the sync states at $states moved to" "the file in the states' way named"
has "$out/first.log" "Something other than a folder of the search indexes at $indexes moved to" "the file in the indexes' way named"

domain=$states/1  # the catalogue domain's
[ -d "$domain" ] || fail "no state folder of the catalogue domain" "$out/first.log"
rm -r "$domain" && echo "not a domain's states" >"$domain"
"$app" --sync-port "$demo_server_port" --drive "$parts/3-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
[ -d "$domain" ] || fail "the file in the domain's states' way is still there" "$out/second.log"
has "$out/second.log" "Something other than a folder of the sync states at $domain moved to" "the file in the domain's way named"
for f in 1-updated 2-next-start; do
  [ -s "$out/files-sync-state-blocked-$f.png" ] || fail "no picture files-sync-state-blocked-$f.png"
done
echo "files-sync-state-blocked: passed ($device, pictures in $out)"
