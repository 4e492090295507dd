#!/usr/bin/env bash
# The switch-killed journey: the application killed with SIGKILL (as a phone's system ends a program) at the
# switches a user makes, then started again on the same data directory, which must hold what the last finished
# action left, never half of two: a shop switch killed while the new shop's first sync runs (the shop, its
# language, the login, the currency chosen and the basket stay the old shop's), the switch killed right after
# that sync (the new shop, its language, logged out by the switch, and the chosen dollar followed into the new
# shop's list: the Euro, never the franc that took the dollar's place), a login and a logout each killed once
# done (kept), and an update by hand killed while it runs (the next start settles without a sync loop, on what
# was there, the basket's drill at the French shop's price).
# Each start's script marks its kill point ("kill point: ...") in its log; this script waits for it (bounded),
# then kills.
#   switch-killed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey switch-killed "$server_bin" "$src" "$out" "$device"
scripts=$src/tests/app/journeys/switch-killed

. "$src/tests/app/journeys/kill-point.sh"
kill_at_mark() { run_and_kill "$app" "$scripts" "$1" "killed_at_mark $1" "${2:-}"; }

kill_at_mark switch-killed-1-shop
kill_at_mark switch-killed-2-switched
# The currency alert comes when the kill fell before the switch's start took the French list in: its two lines
# may fail, no other.
kill_at_mark switch-killed-3-login stdin
tolerated=$(grep -nE '^(wait alert 2|alert "OK")$' "$scripts/switch-killed-3-login.txt" | cut -d: -f1 | tr '\n' ' ')
while IFS= read -r failure; do
  line=${failure#stdin:}; line=${line%%:*}
  case " $tolerated" in *" $line "*) ;; *) fail "the start after the switch failed: $failure" "$out/switch-killed-3-login.log" ;; esac
done < <(grep '^stdin:[0-9]*:' "$out/switch-killed-3-login.log" || true)
kill_at_mark switch-killed-4-logout
kill_at_mark switch-killed-5-update
"$app" --sync-port "$demo_server_port" --drive "$scripts/switch-killed-6-after.txt" >"$out/switch-killed-6-after.log" 2>&1 \
  || fail "the start after the killed update failed" "$out/switch-killed-6-after.log"
# Nothing stored was found damaged at a start.
damaged=$(find "$out/home" -name '*.damaged-*' -print)
[ -z "$damaged" ] || fail "stored files set aside as damaged: $damaged"
for f in switch-killed-1-old-shop switch-killed-2-euro switch-killed-3-logged-in switch-killed-4-logged-out \
         switch-killed-5-settled; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "switch-killed: passed"
