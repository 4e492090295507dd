#!/usr/bin/env bash
# Makes a copy of the demo bundle with further switches turned on. CONFIGURATION is one switch or several joined
# by "+" (at most one shop configuration among them):
#   - a shop configuration of the bundle that extends the demo shop (demoShopNavBar, demoShopMedia, ...), or extends
#     another such configuration that does (demoShopOddLooks over demoShopDetailLooks): the demo shop ("Demo-Shop"
#     of the shop list, configuration "demoShop") gets it, so that file becomes the copy's demoShop.xml, and the demo
#     shop's own file, which the chain ends in, stays as demoShopPlain.xml;
#   - "debug": the application configuration's developer switch (debug="true" on the root of
#     ZDRApplicationConfig.xml), which offers the diagnostics' hidden gestures on the about page.
#   bundle.sh DEMO_BUNDLE CONFIGURATION TARGET      e.g. bundle.sh data/demo demoShopNavBar+debug /tmp/navbar-bundle
# Then: SHOPCLIENT_BUNDLE=/tmp/navbar-bundle build/app/shopclient ...
set -euo pipefail
bundle=$1 configuration=$2 target=$3
shop=""
IFS=+ read -r -a switches <<<"$configuration"
[ "${#switches[@]}" -gt 0 ] || { echo "bundle.sh: no configuration named" >&2; exit 1; }
for switch in "${switches[@]}"; do
  [ "$switch" = debug ] && continue
  [ -f "$bundle/$switch.xml" ] || { echo "bundle.sh: no $switch.xml in $bundle" >&2; exit 1; }
  # The chain of parents up to the demo shop: every file of it but the demo shop's own.
  chain=() link=$switch
  while [ "$link" != demoShop ]; do
    [ -f "$bundle/$link.xml" ] || { echo "bundle.sh: $switch.xml extends $link, which is not in $bundle" >&2; exit 1; }
    [ "${#chain[@]}" -lt 8 ] || { echo "bundle.sh: $switch.xml does not reach demoShop" >&2; exit 1; }
    chain+=("$link")
    link=$(sed -n 's/.*<shop[^>]* extends="\([A-Za-z0-9_]*\)".*/\1/p' "$bundle/$link.xml" | head -n 1)
    [ -n "$link" ] || { echo "bundle.sh: $switch.xml does not extend demoShop" >&2; exit 1; }
  done
  [ -z "$shop" ] || { echo "bundle.sh: two shop configurations ($shop, $switch); give one" >&2; exit 1; }
  shop=$switch
done
rm -rf "$target"
cp -a "$bundle" "$target"
if [ -n "$shop" ]; then
  cp "$bundle/demoShop.xml" "$target/demoShopPlain.xml"
  sed 's/extends="demoShop"/extends="demoShopPlain"/' "$bundle/$shop.xml" >"$target/demoShop.xml"
  # The parents between it and the demo shop now end in the plain demo shop too, not in their child.
  for link in "${chain[@]:1}"; do
    sed 's/extends="demoShop"/extends="demoShopPlain"/' "$bundle/$link.xml" >"$target/$link.xml"
  done
fi
for switch in "${switches[@]}"; do
  if [ "$switch" = debug ]; then
    sed 's/<application /<application debug="true" /' "$bundle/ZDRApplicationConfig.xml" >"$target/ZDRApplicationConfig.xml"
    grep -q '<application debug="true" ' "$target/ZDRApplicationConfig.xml" ||
      { echo "bundle.sh: ZDRApplicationConfig.xml has no <application root to switch debug on" >&2; exit 1; }
  fi
done
