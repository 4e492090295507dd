#!/usr/bin/env bash
# The device's language changed between two starts: the French shop, chosen and synced on an English-speaking
# device, stays the shop of the next start on a German-speaking one, its catalogue, texts, sync screen and alerts
# in French; an update by hand that breaks off is told in French, and with the shop back the French shop is synced.
#   start-language-changed.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey start-language-changed "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/start-language-changed"

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-switched
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
rm -f "$out/script"
export LANG=de_DE.UTF-8 LANGUAGE=de
start_piped_app "$app" "$parts" "$out/second.log"
run_part 2-next-start
sync_trouble "cutchunked=300"
run_part 3-update-cut
sync_trouble ""
run_part 4-back
exec 3>&-
wait "$app_pid" || fail "the second start failed" "$out/second.log"
for f in 1-account 2-cut 3-back; do
  [ -s "$out/start-language-changed-$f.png" ] || fail "no picture start-language-changed-$f.png"
done
echo "start-language-changed: passed ($device, pictures in $out)"
