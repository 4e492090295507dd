#!/usr/bin/env bash
# The key chain's file cut between two starts, the password kept: the next start reads nobody logged in and tells
# the user, in the shop's language, that the kept login could not be read; the start after tells nothing more.
#   login-keychain-damaged.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey login-keychain-damaged "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/login-keychain-damaged"
keychain=$SHOPCLIENT_HOME/Library/Keychains/keychain.db

"$app" --sync-port "$demo_server_port" --drive "$parts/1-first-start.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
[ -s "$keychain" ] || fail "the first start kept no login" "$out/first.log"
# The file cut in half, as a write stopped midway leaves it.
truncate -s $(($(stat -c %s "$keychain") / 2)) "$keychain"

"$app" --sync-port "$demo_server_port" --drive "$parts/2-damaged-start.txt" >"$out/second.log" 2>&1 ||
  fail "the start on the cut key chain failed" "$out/second.log"
"$app" --sync-port "$demo_server_port" --drive "$parts/3-third-start.txt" >"$out/third.log" 2>&1 ||
  fail "the third start failed" "$out/third.log"
if grep -q "(alert)" "$out/third.log"; then fail "the third start told something again" "$out/third.log"; fi
has "$out/third.log" '"Anmelden"' "the third start's account tab"
for f in login-keychain-damaged-1-told login-keychain-damaged-2-logged-out login-keychain-damaged-3-third-start; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "login-keychain-damaged: passed ($device, pictures in $out)"
