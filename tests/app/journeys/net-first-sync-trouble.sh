#!/usr/bin/env bash
# The first sync of a fresh start while the shop's sync misbehaves, on the phone and the tablet: its answer ends
# partway, then the retry is redirected to another address (whose listener counts what reaches it); each is named
# as what it is, and the next retry, with the shop answering again, loads the catalogue.
#   net-first-sync-trouble.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR DEVICE OUT_DIR
set -euo pipefail
app=$1 server_bin=$2 src=$3 device=$4 out=$5
. "$src/tests/app/journeys/helpers.sh"
open_journey net-first-sync-trouble "$server_bin" "$src" "$out" "$device"
# The other address: a listener of its own that logs every request reaching it.
elsewhere_log="$out/elsewhere.log"
python3 - "$elsewhere_log" >"$out/elsewhere.port" 2>/dev/null <<'PY' &
import http.server, sys
log = sys.argv[1]
class Counting(http.server.BaseHTTPRequestHandler):
    def answer(self):
        with open(log, "a") as f: f.write(self.command + " " + self.path + "\n")
        self.send_response(200); self.send_header("Content-Length", "0"); self.end_headers()
    do_GET = do_POST = answer
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Counting)
print(server.server_port, flush=True)
server.serve_forever()
PY
elsewhere_pid=$!
# Stopped with the demo server (the opening's trap, kept).
trap 'journey_status=$?; kill "$elsewhere_pid" 2>/dev/null; stop_demo_server; keep_failed_run "$journey_status"' EXIT
for _ in $(seq 1 100); do [ -s "$out/elsewhere.port" ] && break; sleep 0.1; done
elsewhere=$(cat "$out/elsewhere.port")
[ -n "$elsewhere" ] || fail "the other address did not start"

sync_trouble "cutchunked=300"
start_piped_app "$app" "$src/tests/app/journeys/net-first-sync-trouble" "$out/journey.log"
run_part 1-cut
sync_trouble "redirect=$elsewhere"
run_part 2-redirected
[ ! -s "$elsewhere_log" ] || fail "the sync went to the address it was redirected to: $(cat "$elsewhere_log")"
sync_trouble ""
run_part 3-back
exec 3>&-
wait "$app_pid" || fail "the journey failed" "$out/journey.log"
for f in 1-cut 2-redirected 3-back; do
  [ -s "$out/net-first-sync-trouble-$f.png" ] || fail "no picture net-first-sync-trouble-$f.png"
done
echo "net-first-sync-trouble: passed ($device, pictures in $out)"
