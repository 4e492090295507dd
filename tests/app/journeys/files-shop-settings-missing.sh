#!/usr/bin/env bash
# The demo shop's settings unreadable at the first start: its file (demoShop.xml, which is also the application's
# start configuration) missing, or the file it extends (demoBase.xml) cut short. The user is told the settings could
# not be read, and the shop list behind the alert can be read: with no settings in force, texts are drawn dark on
# white instead of every colour in the same green.
#   files-shop-settings-missing.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-shop-settings-missing "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-shop-settings-missing"

for CASE in shop-missing base-cut; do
  export CASE
  bundle=$out/bundle-$CASE
  rm -rf "$bundle" && cp -a "$src/data/demo" "$bundle"
  case $CASE in
    shop-missing) rm "$bundle/demoShop.xml" ;;
    base-cut) head -c 300 "$src/data/demo/demoBase.xml" >"$bundle/demoBase.xml" ;;
  esac
  export SHOPCLIENT_HOME=$out/home-$CASE
  SHOPCLIENT_BUNDLE=$bundle "$app" --sync-port "$demo_server_port" --drive "$parts/first-start.txt" \
    >"$out/$CASE.log" 2>&1 || fail "the first start ($CASE) failed" "$out/$CASE.log"
  has "$out/$CASE.log" 'shop configuration "demoShop" not loaded' "the unreadable settings logged ($CASE)"
  for f in alert list; do
    [ -s "$out/files-shop-settings-missing-$CASE-$f.png" ] || fail "no picture files-shop-settings-missing-$CASE-$f.png"
  done
done
echo "files-shop-settings-missing: passed ($device, pictures in $out)"
