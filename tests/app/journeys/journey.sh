#!/usr/bin/env bash
# One journey: a driver script of this folder run through the executable against the demo servers, on a fresh
# data directory, as an English-speaking phone or tablet. The script checks what the user sees as it goes
# (expect, wait) and writes its pictures into the output folder.
#   journey.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR SCRIPT phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 script=$4 device=$5 out=$6
rm -rf "$out"; mkdir -p "$out"
. "$src/tools/demo-server/start.sh"
start_demo_server "$server_bin" "$out/port" || { echo "journey: the demo server did not start" >&2; exit 1; }
unset LC_ALL LC_MESSAGES LC_NUMERIC
export LANG=en_US.UTF-8 LANGUAGE=en JOURNEY_OUT=$out SHOPCLIENT_HOME=$out/home SHOPCLIENT_DEVICE=$device
# The x of the basket buttons at the right edge of a catalogue list's rows, for journeys that tap them.
case $device in tablet) export JOURNEY_BASKET_BUTTON_X=738 ;; *) export JOURNEY_BASKET_BUTTON_X=290 ;; esac
# The class-name suffix of the device's own screens, for journeys that check which screen a route opened.
case $device in tablet) export JOURNEY_SCREEN_SUFFIX=IPad ;; *) export JOURNEY_SCREEN_SUFFIX= ;; esac
"$app" --sync-port "$demo_server_port" --drive "$script" >"$out/journey.log" 2>&1 || { cat "$out/journey.log"; exit 1; }
echo "journey: passed ($(basename "$script") on the $device, pictures in $out)"
