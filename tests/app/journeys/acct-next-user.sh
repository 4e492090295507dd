#!/usr/bin/env bash
# The next user on the same device, through the executable against the demo servers, on one data directory for
# two starts in the French shop: demo orders without remembering the password and the application ends (first
# start); at the next start kim logs in and the order list shows none of demo's orders, while the list and the
# favourite made on the device stay (second start).
# On the phone or the tablet.
#   acct-next-user.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR phone|tablet OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey acct-next-user "$server_bin" "$src" "$out" "$device"
parts=$src/tests/app/journeys/acct-next-user
for part in 1-demo-orders 2-kim-logs-in; do
  "$app" --sync-port "$demo_server_port" --drive "$parts/$part.txt" >"$out/$part.log" 2>&1 || fail "start $part failed" "$out/$part.log"
done
echo "acct-next-user: passed"
