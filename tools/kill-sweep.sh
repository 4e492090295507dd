#!/usr/bin/env bash
# Kills the application with SIGKILL at points spread over a first sync, then starts it again on the same
# data directory: every such start must run and finish its sync. Prints what the restarts found and repaired.
#
#   tools/kill-sweep.sh [KILLS] [BUILD_DIR]      (defaults: 100, build)
#
# Needs the shopclient and demo-server targets built. Each start is bounded by a time-out (START_TIMEOUT,
# default 120 s), so the sweep ends. The data directories stay in the printed folder for inspection when a
# restart failed (or with KEEP_HOMES=1); otherwise they are removed.
set -u
usage() { echo "usage: tools/kill-sweep.sh [KILLS] [BUILD_DIR]      (defaults: 100, build; --help: what it does)"; }
case ${1:-} in
  -h | --help) sed -n '2,/^set -u/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -le 2 ] || { echo "kill-sweep: too many arguments" >&2; usage >&2; exit 2; }
kills=${1:-100}
build=${2:-build}
case $kills in
  '' | *[!0-9]*) echo "kill-sweep: KILLS must be a whole number, not '$kills'" >&2; usage >&2; exit 2 ;;
esac
[ -d "$build" ] || { echo "kill-sweep: no build folder '$build'" >&2; usage >&2; exit 2; }
client=$build/app/shopclient
server=$build/tools/demo-server/demo-server
limit=${START_TIMEOUT:-120}
[ -x "$client" ] && [ -x "$server" ] || {
  echo "kill-sweep: $build has no shopclient or demo-server: build them first (ninja -C $build shopclient demo-server)" >&2
  exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kill-sweep.XXXXXX")
. "$(dirname "$0")/demo-server/start.sh"
start_demo_server "$server" "$work/server.out" || { echo "kill-sweep: the demo server did not start" >&2; exit 2; }
port=$demo_server_port

now_ms() { date +%s%3N; }
run_client() {  # home, log
  SHOPCLIENT_HOME=$1 timeout "$limit" "$client" --sync-port "$port" >"$2" 2>&1
}

# A clean first sync gives the span the kills are spread over.
started=$(now_ms)
run_client "$work/clean" "$work/clean.log" || { echo "kill-sweep: a clean first sync failed ($work/clean.log)" >&2; exit 2; }
span=$(( $(now_ms) - started ))
echo "clean first sync: ${span} ms; $kills kills spread over it"

failed=0 repaired=0 marked=0 killed=0 attempts=0
sweepStart=$(now_ms)
# Kill points spread evenly over the span (a golden-ratio sequence); a start that ended before its kill point
# does not count, so the sweep goes on until it has killed KILLS running starts (at most twice as many tries).
while [ "$killed" -lt "$kills" ] && [ "$attempts" -lt $((2 * kills)) ]; do
  attempts=$((attempts + 1))
  home=$work/home-$attempts
  delay=$(( span * 95 / 100 * ((attempts * 618034) % 1000000) / 1000000 ))
  SHOPCLIENT_HOME=$home "$client" --sync-port "$port" >"$home.killed.log" 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if kill -9 "$pid" 2>/dev/null; then
    killed=$((killed + 1))
  else
    wait "$pid" 2>/dev/null
    rm -rf "$home" "$home.killed.log"
    continue
  fi
  wait "$pid" 2>/dev/null
  run_client "$home" "$home.restart.log"
  rc=$?
  if [ "$rc" -eq 0 ]; then
    [ -n "$(find "$home" -name '*.damaged-*' -print -quit)" ] && repaired=$((repaired + 1))
    [ -n "$(find "$home" -name '*.full' -print -quit)" ] && marked=$((marked + 1))
    [ "${KEEP_HOMES:-0}" = 1 ] || rm -rf "$home" "$home.killed.log" "$home.restart.log"
  else
    failed=$((failed + 1))
    echo "  kill after ${delay} ms ($home): the next start failed (exit $rc), see $home.restart.log"
  fi
done
elapsed=$(( $(now_ms) - sweepStart ))
echo "kills: $killed of $attempts starts (the others ended before their kill point); restarts failed: $failed; restarts that set damaged files aside: $repaired; still marked for a full sync after the restart: $marked; ${elapsed} ms"
if [ "$failed" -eq 0 ] && [ "${KEEP_HOMES:-0}" != 1 ]; then rm -rf "$work"; else echo "data directories: $work"; fi
[ "$failed" -eq 0 ] && [ "$killed" -eq "$kills" ]
