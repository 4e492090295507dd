#!/usr/bin/env bash
# The journeys of many icons: the demo server serves a department of articles, each with an icon of its own, and
# the phone scrolls through all of them.
#   many-icons.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR [ICONS:SIDE JOURNEY]
# By default 1,000 icons of 1024 x 1024 pixels (many-icons.txt; 4 MB each decoded whole, 4 GB for all); CI also runs
# 150 of 4096 x 4096 (many-icons-4096.txt). Every icon is decoded at the size its row shows, on the picture workers.
# The journey itself checks that every icon came and that the process's peak memory stayed below its bound; this
# script checks the pictures and prints the peak memory before and after. README.md says how to run the whole
# 1,000 x 4096 x 4096 by hand.
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4 icons=${5:-1000:1024} journey=${6:-many-icons.txt}
rm -rf "$out"; mkdir -p "$out"
. "$src/tools/demo-server/start.sh"
start_demo_server "$server_bin" "$out/server.log" --many-icons "$icons" || { echo "many-icons: the demo server did not start" >&2; exit 1; }
unset LC_ALL LC_MESSAGES LC_NUMERIC
export LANG=en_US.UTF-8 LANGUAGE=en JOURNEY_OUT=$out SHOPCLIENT_HOME=$out/home SHOPCLIENT_DEVICE=phone
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/many-icons/$journey" >"$out/journey.log" 2>&1 \
  || { cat "$out/journey.log"; echo "many-icons: the journey failed" >&2; exit 1; }
for f in many-icons-1-top many-icons-2-end; do
  [ -s "$out/$f.png" ] || { cat "$out/journey.log"; echo "many-icons: no picture $f.png" >&2; exit 1; }
done
grep "^memory peak" "$out/journey.log" || true
echo "many-icons: passed (pictures in $out)"
