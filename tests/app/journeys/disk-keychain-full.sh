#!/usr/bin/env bash
# The key chain's storage full while the user logs in with "Passwort merken" on: the login succeeds and the user is
# told that the password was not saved; the next start, with room again, offers the login, and the user logs in
# with the password kept. At the start after, the storage full again, the user logs out and is told that the saved
# login could not be deleted. The key chain's folder
# is a small file system of its own, filled up, mounted in a mount namespace of the application's own (so nothing
# outside the run sees it and nothing is left mounted).
#   disk-keychain-full.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey disk-keychain-full "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/disk-keychain-full"
keychains=$SHOPCLIENT_HOME/Library/Keychains
mkdir -p "$keychains"

# run_full SCRIPT LOG: a start on a 64 KiB file system of its own over the key chain's folder, holding what the
# folder held and filled to its last block (in the application's own mount namespace).
run_full() {
  unshare --mount --propagation private bash -c '
    set -e
    held=$(mktemp -d)
    cp -a "$1/." "$held/"
    mount -t tmpfs -o size=64k,mode=0700 disk-keychain-full "$1"
    cp -a "$held/." "$1/"
    rm -rf "$held"
    dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
    touch "$1/mounted"
    exec "$2" --sync-port "$3" --drive "$4"
  ' full "$keychains" "$app" "$demo_server_port" "$1" >"$2" 2>&1
}

run_full "$parts/1-first-start.txt" "$out/first.log" ||
  fail "the first start failed (or the key chain's folder could not be mounted full)" "$out/first.log"
[ ! -e "$keychains/mounted" ] || fail "the full file system was not the application's own"
has "$out/first.log" "key chain: $keychains cannot be used" "the key chain's failure logged"
if grep -q "demo-pass" "$out/first.log"; then fail "the password is in the log" "$out/first.log"; fi

"$app" --sync-port "$demo_server_port" --drive "$parts/2-second-start.txt" >"$out/second.log" 2>&1 ||
  fail "the second start failed" "$out/second.log"
[ -s "$keychains/keychain.db" ] || fail "the second start kept no login" "$out/second.log"
run_full "$parts/3-logout.txt" "$out/third.log" || fail "the third start failed" "$out/third.log"
for f in disk-keychain-full-1-told disk-keychain-full-2-logged-in disk-keychain-full-3-second-start \
  disk-keychain-full-4-logout-told; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png"
done
echo "disk-keychain-full: passed ($device, pictures in $out)"
