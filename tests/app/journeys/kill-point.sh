# Kills a start at its script's mark, for the journeys of starts killed with SIGKILL (as a phone's system ends a
# program), sourced after helpers.sh's open_journey:
#   . "$src/tests/app/journeys/kill-point.sh"
#   run_and_kill APP SCRIPTS NAME READY [stdin]
# runs APP on SCRIPTS/NAME.txt (with "stdin" read from standard input, where a failing command is told and the
# script goes on) until READY (a command) succeeds, then kills it; fails when the start ends first or READY does
# not come within 90 s. killed_at_mark NAME is the READY of a script that echoes "kill point: ..." at its mark.
# A mark that is to come after a change is kept waits first for `wait condition stored` (the model writes on the
# store calls, after the screens have settled): the kill follows the mark within moments.
run_and_kill() {  # app, scripts folder, name, ready command, [stdin]
  local app=$1 scripts=$2 name=$3 ready=$4 tries=0
  if [ "${5:-}" = stdin ]; then
    "$app" --sync-port "$demo_server_port" --drive - <"$scripts/$name.txt" >"$JOURNEY_OUT/$name.log" 2>&1 &
  else
    "$app" --sync-port "$demo_server_port" --drive "$scripts/$name.txt" >"$JOURNEY_OUT/$name.log" 2>&1 &
  fi
  local pid=$!
  until eval "$ready"; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "the start $name ended before its kill point" "$JOURNEY_OUT/$name.log"; }
    tries=$((tries + 1))
    [ "$tries" -lt 1800 ] || { kill -9 "$pid"; fail "the start $name did not reach its kill point" "$JOURNEY_OUT/$name.log"; }
    sleep 0.05
  done
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$name: killed" >>"$JOURNEY_OUT/$name.log"
}
killed_at_mark() { grep -qs '^kill point: ' "$JOURNEY_OUT/$1.log"; }
