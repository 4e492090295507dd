#!/usr/bin/env bash
# Makes a copy of the demo bundle in which the demo shop ("Demo-Shop" of the shop list, configuration
# "demoShop") has one of the bundle's further configurations: that file becomes the copy's demoShop.xml, and
# the demo shop's own file, which it extends, stays as demoShopPlain.xml.
#   bundle.sh DEMO_BUNDLE CONFIGURATION TARGET      e.g. bundle.sh data/demo demoShopNavBar /tmp/navbar-bundle
# Then: SHOPCLIENT_BUNDLE=/tmp/navbar-bundle build/app/shopclient ...
set -euo pipefail
bundle=$1 configuration=$2 target=$3
[ -f "$bundle/$configuration.xml" ] || { echo "bundle.sh: no $configuration.xml in $bundle" >&2; exit 1; }
grep -q 'extends="demoShop"' "$bundle/$configuration.xml" ||
  { echo "bundle.sh: $configuration.xml does not extend demoShop" >&2; exit 1; }
rm -rf "$target"
cp -a "$bundle" "$target"
cp "$bundle/demoShop.xml" "$target/demoShopPlain.xml"
sed 's/extends="demoShop"/extends="demoShopPlain"/' "$bundle/$configuration.xml" >"$target/demoShop.xml"
