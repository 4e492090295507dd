#!/usr/bin/env bash
# The folder of the user's own data (basket, lists, favourites) and the caches folder (the catalogue, its sync state
# and search index) deleted while the application runs, as a cleaning tool or a person at the shell might: the
# basket still shows its lines, the user changes a quantity, and the next start on the same data finds the basket as
# the user left it, with no loss told, syncs the catalogue again and finds the drill in it. The stores of the user's
# data write their files back from the files they have open.
#   files-deleted-while-open.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-deleted-while-open "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-deleted-while-open"
user_data=$SHOPCLIENT_HOME/Documents/resources/4711

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-basket
[ -s "$user_data/33/33.dat" ] || fail "the basket's store is not where the journey deletes it" "$out/first.log"
rm -rf "$user_data" "$SHOPCLIENT_HOME/Library/Caches"
run_part 2-quantity
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"

"$app" --sync-port "$demo_server_port" --drive "$parts/3-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
if grep -q "the store was deleted" "$out/second.log"; then fail "the second start found a store lost" "$out/second.log"; fi
has "$out/first.log" "/resources/4711/33/33.dat: deleted while open; written back" "the basket's store written back"
[ -s "$user_data/33/33.dat" ] || fail "the basket's store is gone after the first start" "$out/first.log"
[ -s "$out/files-deleted-while-open-basket.png" ] || fail "no picture files-deleted-while-open-basket.png"
echo "files-deleted-while-open: passed ($device, pictures in $out)"
