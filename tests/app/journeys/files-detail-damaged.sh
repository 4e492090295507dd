#!/usr/bin/env bash
# The article detail files a sync and the fetches keep in the caches folder, damaged as a cleaning tool, a full
# disk or a person at the shell might: while the application runs, the drill's file deleted and the jigsaw's cut
# short, then the jigsaw's cut short again once it was fetched anew; between two runs, the drill's replaced by a
# folder and the jigsaw's emptied, and a file put where the rendered icons are kept; before a third run, a file put
# where the details are kept. Each detail shows its technical data at the catalogue's values again, the damaged file
# (or what is in the way) set aside and written anew; the icons are drawn and kept again.
#   files-detail-damaged.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey files-detail-damaged "$server_bin" "$src" "$out" "$device"
parts="$src/tests/app/journeys/files-detail-damaged"
caches=$SHOPCLIENT_HOME/Library/Caches
details=$caches/resources/1/5  # the catalogue domain's store of article details, a file for each article
rendered=$caches/RenderedPDF

start_piped_app "$app" "$parts" "$out/first.log"
run_part 1-details
drill=$(find "$details" -name 1.dat) jigsaw=$(find "$details" -name 4.dat)
[ -s "$drill" ] && [ -s "$jigsaw" ] || fail "the details' files are not where the journey damages them" "$out/first.log"
rm "$drill"
head -c 40 "$jigsaw" >"$out/cut" && mv "$out/cut" "$jigsaw"
run_part 2-damaged-while-open
[ "$(stat -c %s "$jigsaw")" -gt 40 ] || fail "the jigsaw's cut detail was not written anew" "$out/first.log"
head -c 40 "$jigsaw" >"$out/cut" && mv "$out/cut" "$jigsaw"
run_part 2b-jigsaw-cut-again
exec 3>&-
wait "$app_pid" || fail "the first start failed" "$out/first.log"
[ -s "$drill" ] || fail "the drill's detail was not written again" "$out/first.log"
[ "$(stat -c %s "$jigsaw")" -gt 40 ] || fail "the jigsaw's cut detail was not written anew" "$out/first.log"
has "$out/first.log" "Damaged file $caches//resources/1/5/" "the cut detail set aside"

rm "$drill" && mkdir "$drill" && : >"$jigsaw"
[ -d "$rendered" ] || fail "no rendered icons kept by the first start" "$out/first.log"
rm -r "$rendered" && echo "not the icons" >"$rendered"
"$app" --sync-port "$demo_server_port" --drive "$parts/3-next-start.txt" >"$out/second.log" 2>&1 ||
  fail "the next start failed" "$out/second.log"
[ -f "$drill" ] && [ -s "$drill" ] || fail "the folder in the drill's detail's place is still there" "$out/second.log"
[ -s "$jigsaw" ] || fail "the jigsaw's emptied detail was not written anew" "$out/second.log"
[ -d "$rendered" ] && ls "$rendered"/*.px >/dev/null 2>&1 || fail "the rendered icons are not kept again" "$out/second.log"
has "$out/second.log" "Something other than the directory of rendered pictures at $rendered moved to" "the file in the icons' way named"

rm -r "$details" && echo "not the details" >"$details"
"$app" --sync-port "$demo_server_port" --drive "$parts/6-store-folder-a-file.txt" >"$out/third.log" 2>&1 ||
  fail "the start with a file where the details are kept failed" "$out/third.log"
[ -d "$details" ] && [ -s "$(find "$details" -name 1.dat)" ] || fail "the drill's detail was not kept again" "$out/third.log"
has "$out/third.log" "Something other than a folder of the store at $caches//resources/1/5 moved to" "the file in the details' way named"
for f in 1-drill-deleted 2-jigsaw-cut 2b-jigsaw-cut-again 3-next-start 4-drill-was-a-folder 5-jigsaw-was-empty \
  6-store-folder-was-a-file; do
  [ -s "$out/files-detail-damaged-$f.png" ] || fail "no picture files-detail-damaged-$f.png"
done
echo "files-detail-damaged: passed ($device, pictures in $out)"
