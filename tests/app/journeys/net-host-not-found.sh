#!/usr/bin/env bash
# A shop service whose server name does not resolve, on the phone and the tablet: the network is there, the name
# is not found. First the login service's: the login says the shop's server was not found (not that there is no
# network), the form stays usable, and going on without a login the first sync loads the catalogue. Then, on the
# next start, the sync's: the update by hand says the same in the sync's alert, and the catalogue stays.
#   net-host-not-found.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-host-not-found "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/net-host-not-found"
# A label longer than the 63 bytes a name may hold: the resolver refuses it without asking a name server, so the
# journey needs no network and the name is certain not to resolve.
nowhere="$(printf 'a%.0s' $(seq 1 70)).invalid"
# bundle_with SERVICE TARGET: the demo bundle with the SERVICE address ("soap/login", "sync") of every
# environment on the unresolvable server.
bundle_with() {
  rm -rf "$2"; cp -a "$src/data/demo" "$2"
  sed -i "s#http://127.0.0.1:8090/\([a-z]*/\)\{0,1\}$1#http://$nowhere:8090/\1$1#" "$2/ZDRApplicationConfig.xml"
  grep -q "127.0.0.1:8090/\([a-z]*/\)\{0,1\}$1" "$2/ZDRApplicationConfig.xml" && fail "a $1 address was left on the shop"
  grep -q "$nowhere" "$2/ZDRApplicationConfig.xml" || fail "the bundle's $1 address was not moved"
}

bundle_with soap/login "$out/login-bundle"
SHOPCLIENT_BUNDLE="$out/login-bundle" "$app" --sync-port "$demo_server_port" --drive "$parts/1-login.txt" \
  >"$out/first.log" 2>&1 || fail "the first start failed" "$out/first.log"
has "$out/first.log" "failed: host not found (HttpClient 5:" "the login's failure"
bundle_with sync "$out/sync-bundle"
SHOPCLIENT_BUNDLE="$out/sync-bundle" "$app" --sync-port "$demo_server_port" --drive "$parts/2-update.txt" \
  >"$out/second.log" 2>&1 || fail "the second start failed" "$out/second.log"
for f in 1-login 2-update; do
  [ -s "$out/net-host-not-found-$f.png" ] || fail "no picture net-host-not-found-$f.png"
done
echo "net-host-not-found: passed ($device, pictures in $out)"
