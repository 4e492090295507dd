#!/usr/bin/env bash
# One journey: a driver script of this folder run through the executable against the demo servers, on a fresh
# data directory, as an English-speaking phone or tablet (a script whose comment has a line "# Device language:
# xx" runs on a device speaking that language: "fr" or "de"). The script checks what the user sees as it goes
# (expect, wait) and writes its pictures into the output folder.
#   journey.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR SCRIPT phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 script=$4 device=$5 out=$6
. "$src/tests/app/journeys/helpers.sh"
open_journey journey "$server_bin" "$src" "$out" "$device"
language=$(sed -n 's/^# Device language: \([a-z][a-z]\)$/\1/p' "$script" | head -n 1)
if [ -n "$language" ]; then export LANGUAGE=$language LANG=${language}_${language^^}.UTF-8; fi
"$app" --sync-port "$demo_server_port" --drive "$script" >"$out/journey.log" 2>&1 || { cat "$out/journey.log"; exit 1; }
echo "journey: passed ($(basename "$script") on the $device, pictures in $out)"
