#!/usr/bin/env bash
# The favourites journey, through the executable against the demo servers, on one data directory for three
# starts: three articles marked as favourites (first start); after the restart they are all there and the first
# is swiped away (second start); after another restart the swiped one stays away (third start, the first part of
# the second script again). On the phone or the tablet.
#   favourites.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey favourites "$server_bin" "$src" "$out" "$device"

# The favourites shown in the view tree printed after the echoed marker, up to the next marker, one a line.
shown() {
  awk -v m="rows: $2" '$0 ~ m {on=1; next} /^rows: / {on=0} on' "$1" |
    grep -oE 'label="(Akkubohrer 18 V|Klauenhammer|Schlagschrauber)"' | sort -u | tr '\n' ' ' || true
}

journeys=$src/tests/app/journeys/favourites
for run in first second; do
  "$app" --sync-port "$demo_server_port" --drive "$journeys/favourites-$run.txt" >"$out/$run.log" 2>&1 \
    || fail "the $run start failed" "$out/$run.log"
done
all='label="Akkubohrer 18 V" label="Klauenhammer" label="Schlagschrauber" '
[ "$(shown "$out/first.log" "three marked")" = "$all" ] || fail "three favourites expected" "$out/first.log"
[ "$(shown "$out/second.log" "after the restart")" = "$all" ] || fail "the favourites did not come back" "$out/second.log"
left='label="Klauenhammer" label="Schlagschrauber" '
[ "$(shown "$out/second.log" "one swiped away")" = "$left" ] || fail "the first favourite was not swiped away" "$out/second.log"
# Once more: the swiped favourite stays away.
sed -n '1,/^echo "rows: end"/p' "$journeys/favourites-second.txt" | sed -e 's/Klauenhammer/Schlagschrauber/' -e 's/favourites-2-after-restart/favourites-5-third-start/' >"$out/third.txt"
"$app" --sync-port "$demo_server_port" --drive "$out/third.txt" >"$out/third.log" 2>&1 || fail "the third start failed" "$out/third.log"
[ "$(shown "$out/third.log" "after the restart")" = "$left" ] || fail "the swiped favourite came back" "$out/third.log"
for f in favourites-1-marked favourites-2-after-restart favourites-3-swiped favourites-4-editing; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/second.log"
done
echo "favourites: passed"
