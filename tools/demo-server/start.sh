# Sourced by the scripts that drive the application against the demo server:
#   . tools/demo-server/start.sh; start_demo_server DEMO_SERVER_BINARY OUTPUT_FILE [SERVER OPTION...]
# starts the server on a free loopback port (its output and errors go to OUTPUT_FILE), sets $demo_server_pid
# and $demo_server_port, and stops the server when the calling shell exits (this sets its EXIT trap; a script
# that sets its own calls stop_demo_server from it). Answers non-zero when the server did not start.
start_demo_server() {
  "$1" --port 0 "${@:3}" >"$2" 2>&1 &
  demo_server_pid=$!
  trap stop_demo_server EXIT
  demo_server_port=
  # The server prints "listening on 127.0.0.1:<port>" once its catalogue is made: a large one (--articles) takes
  # seconds alone and far longer on a machine short of memory and cores (300,000 articles once took over two
  # minutes there), so the wait is bounded by time (240 s), and ends at once if the server exits.
  local until=$((SECONDS + 240))
  while [ "$SECONDS" -lt "$until" ]; do
    demo_server_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$2")
    [ -n "$demo_server_port" ] && return 0
    kill -0 "$demo_server_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop_demo_server() {
  kill "$demo_server_pid" 2>/dev/null || true
  wait "$demo_server_pid" 2>/dev/null || true
}
