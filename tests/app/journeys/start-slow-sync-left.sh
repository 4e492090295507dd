#!/usr/bin/env bash
# A start that syncs the shop (its catalogue expired since the last start) while the shop answers slowly, left
# by the user on the sync screen: the shop opens as stored with the basket; with the shop at its usual pace, an
# update by hand syncs it.
#   start-slow-sync-left.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-slow-sync-left "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-slow-sync-left"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
# The catalogue's expiry date put in the past: the next start syncs it as an update (a damaged store would make
# that sync a full load, which the sync screen offers no way out of).
prefs="$SHOPCLIENT_HOME/Library/Preferences/com.example.shopclient.plist"
grep -q '<key>syncExpirationDate</key>' "$prefs" || fail "the first start left no expiry date in $prefs" "$out/first.log"
sed -i '/<key>syncExpirationDate<\/key>/{n;s|<real>[^<]*</real>|<real>1</real>|}' "$prefs"
grep -A1 '<key>syncExpirationDate</key>' "$prefs" | grep -q '<real>1</real>' || fail "the expiry date was not put back" "$prefs"
# An update of an unchanged catalogue is about 450 bytes: a byte each 100 ms keeps it coming for 45 s, long after
# the cancel.
sync_trouble "drip=1&piece=1&pause=100"
start_piped_app "$app" "$parts" "$out/second.log"
run_part 2-left
sync_trouble ""
run_part 3-again
exec 3>&-
wait "$app_pid" || fail "the second start failed" "$out/second.log"
for f in 1-sync 2-basket; do
  [ -s "$out/start-slow-sync-left-$f.png" ] || fail "no picture start-slow-sync-left-$f.png"
done
echo "start-slow-sync-left: passed ($device, pictures in $out)"
