#!/usr/bin/env bash
# The application ended while a search is answered on its thread, on the phone and the tablet: the end opens no
# store a second time (no store file fails to open as already open, no engine is left running while the process
# exits), and the next start searches the stored catalogue as before.
#   shell-end-during-search.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey shell-end-during-search "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/shell-end-during-search"
"$app" --sync-port "$demo_server_port" --drive "$parts/1-search-left-running.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
has "$out/first.log" "first start: ended while searching" "the first start"
for what in "threading error" "Cannot open" "createDB"; do
  if grep -qF -- "$what" "$out/first.log"; then fail "the end opened a store again: $what" "$out/first.log"; fi
done
"$app" --sync-port "$demo_server_port" --drive "$parts/2-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
[ -s "$out/shell-end-during-search-2-next-start.png" ] || fail "no picture shell-end-during-search-2-next-start.png"
echo "shell-end-during-search: passed ($device, pictures in $out)"
