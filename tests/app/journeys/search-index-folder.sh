#!/usr/bin/env bash
# A folder where the catalogue's articles' search index file belongs, as a cleaning tool or a person at the shell
# might leave it between two runs. The next start sets it aside and names it, and marks the catalogue for a full
# update; after that update the search finds what it found before.
#   search-index-folder.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey search-index-folder "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/search-index-folder"
index=$SHOPCLIENT_HOME/Library/Caches/idx/1/1.idx

"$app" --sync-port "$demo_server_port" --drive "$parts/1-synced.txt" >"$out/first.log" 2>&1 ||
  fail "the first start failed" "$out/first.log"
[ -s "$index" ] || fail "no articles' index where the journey puts a folder" "$out/first.log"
rm "$index" && mkdir -p "$index/left" && echo "something" >"$index/left/file"
"$app" --sync-port "$demo_server_port" --drive "$parts/2-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
[ -f "$index" ] && [ -s "$index" ] || fail "the articles' index was not written again" "$out/second.log"
has "$out/second.log" "Something other than a file of the search indexes at $index moved to" "the folder named"
for f in 1-synced 2-next-start; do
  [ -s "$out/search-index-folder-$f.png" ] || fail "no picture search-index-folder-$f.png"
done
echo "search-index-folder: passed ($device, pictures in $out)"
