#!/usr/bin/env bash
# Journeys of the tiled pictures and the scanner, through the executable against the demo servers on a fresh data
# directory each: the drill's picture opened and zoomed (tiles at two levels), and codes scanned from pictures
# that a barcode tool (zint) makes here, an EAN-13 and a QR code with a web address.
#   tiles.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4
. "$src/tests/app/journeys/helpers.sh"
open_journey tiles "$server_bin" "$src" "$out" phone


# The picture, zoomed: its tiles come from the server at the middle level first, then at full resolution.
SHOPCLIENT_HOME=$out/zoom-home SHOPCLIENT_LOG=debug \
  "$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/tiles/zoom.txt" >"$out/zoom.log" 2>&1 \
  || fail "the zoom journey failed" "$out/zoom.log"
has "$out/zoom.log" "ShopTiledView (0 0 320 548)" zoom
has "$out/zoom.log" "ZDRTiledView (0 154 320 240)" zoom  # fitted: 1024 x 768 at 0.3125, centred
has "$out/zoom.log" "tile 1_0_1 level 1 column 0 row 0: drawn" zoom
has "$out/zoom.log" "level 2 column 1 row 1: drawn" zoom
if grep -q ": missing" "$out/zoom.log"; then fail "a tile did not come" "$out/zoom.log"; fi
for f in zoom-1-fitted zoom-2-zoomed; do [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/zoom.log"; done

# The codes, as a barcode tool prints them: the drill's GTIN (the tool adds the check digit 1) and a QR code.
zint -b 13 -d 400638133393 --scale=3 --whitesp=10 --vwhitesp=10 -o "$out/ean13.png" >/dev/null
zint -b 58 -d "www.example.com/drill" --scale=4 --whitesp=4 --vwhitesp=4 -o "$out/qr.png" >/dev/null
SHOPCLIENT_HOME=$out/scan-home SHOPCLIENT_LOG=debug \
  "$app" --sync-port "$demo_server_port" --drive "$src/tests/app/journeys/tiles/scan.txt" >"$out/scan.log" 2>&1 \
  || fail "the scan journey failed" "$out/scan.log"
# The EAN-13 is read and searched for; the QR code opens its secure address.
has "$out/scan.log" "the scanner searches for the code 4006381333931" scan
has "$out/scan.log" "the browser opens the scanned address https://www.example.com/drill" scan
for f in scan-1-ready scan-2-ean13 scan-2-ean13-hit scan-2-ean13-back scan-3-qr-confirm; do [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/scan.log"; done
echo "tiles: passed"
