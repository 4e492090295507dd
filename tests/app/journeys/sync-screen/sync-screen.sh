#!/usr/bin/env bash
# The sync screen's journey: the demo server serves a catalogue of many articles, so that the first start's sync
# lasts long enough to be pictured (a picture waits until what the window shows has settled, and the small demo
# catalogue is synced before that).
#   sync-screen.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
rm -rf "$out"; mkdir -p "$out"
. "$src/tools/demo-server/start.sh"
start_demo_server "$server_bin" "$out/server.log" --articles 300000 ||
  { echo "sync-screen: the demo server did not start" >&2; exit 1; }
unset LC_ALL LC_MESSAGES LC_NUMERIC
export LANG=en_US.UTF-8 LANGUAGE=en JOURNEY_OUT=$out SHOPCLIENT_HOME=$out/home SHOPCLIENT_DEVICE=$device
"$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/sync-screen/sync-screen.txt" >"$out/journey.log" 2>&1 \
  || { cat "$out/journey.log"; echo "sync-screen: the journey failed" >&2; exit 1; }
[ -s "$out/sync-1-first-load.png" ] || { echo "sync-screen: no picture sync-1-first-load.png" >&2; exit 1; }
echo "sync-screen: passed (the $device, pictures in $out)"
