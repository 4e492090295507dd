#!/usr/bin/env bash
# A list's edit mode left open while another screen saves into the same list, through the executable against
# the demo servers, on one data directory for two starts: "Abbrechen" keeps what was saved meanwhile, drill 2
# and driver 1 (first start), and the store holds the same after a restart (second start). The scripts check the
# quantities as they go (expect beside); this checks that both starts ran and left their pictures. On the phone
# or the tablet.
#   list-batch.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey list-batch "$server_bin" "$src" "$out" "$device"

journeys=$src/tests/app/journeys/list-batch
for run in first second; do
  "$app" --sync-port "$demo_server_port" --drive "$journeys/list-batch-$run.txt" >"$out/$run.log" 2>&1 \
    || fail "the $run start failed" "$out/$run.log"
done
has "$out/first.log" "rows: after the cancel" "the first start"
has "$out/second.log" "rows: after the restart" "the second start"
for f in list-batch-1-saved-during-edit list-batch-2-after-cancel list-batch-3-after-restart; do
  [ -s "$out/$f.png" ] || fail "no picture $f.png" "$out/second.log"
done
echo "list-batch: passed"
