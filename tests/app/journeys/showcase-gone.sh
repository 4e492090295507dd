#!/usr/bin/env bash
# A sync takes out the showcase that is open, on the phone and the tablet, under the demo bundle's configuration
# demoShopShowCase: Maßbänder (below Handwerkzeuge and Messwerkzeuge) is open as a showcase at the demo shop's first
# edition; the demo shop is told (on its loopback control) to serve the edition without Handwerkzeuge and the
# departments below it; an update by hand brings that, and the showcase keeps no page that shows an article or
# puts one into the basket: it says the department is no longer in the catalogue.
#   showcase-gone.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey showcase-gone "$server_bin" "$src" "$out" "$device"
export SHOPCLIENT_BUNDLE=$out/bundle
bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" demoShopShowCase "$SHOPCLIENT_BUNDLE" ||
  fail "no bundle with the configuration demoShopShowCase"
parts_around_edition "$app" "$src/tests/app/journeys/showcase-gone" 3 held synced showcase-gone-1-open showcase-gone-2-gone
echo "showcase-gone: passed ($device, pictures in $out)"
