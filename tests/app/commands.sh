#!/usr/bin/env bash
# The commands a newcomer types first check their arguments before they install, build or start anything:
# --help prints the usage and exits 0, an unknown argument is named and exits 2, and a wrong one says what is
# wrong with it rather than blaming something else.
#   commands.sh SOURCE_DIR SHOPCLIENT DEMO_SERVER OUT_DIR
set -uo pipefail
src=$1 app=$2 server=$3 out=$4
rm -rf "$out"; mkdir -p "$out"
failures=0
fail() { echo "commands: $1" >&2; failures=$((failures + 1)); }
# expect CODE PATTERN -- COMMAND...: the exit status and a line of its output (standard output and error).
expect() {
  local code=$1 pattern=$2; shift 3
  local got
  got=$("$@" 2>&1 </dev/null); local status=$?
  [ "$status" = "$code" ] || fail "'$*' exited $status, not $code: $got"
  grep -qE -- "$pattern" <<<"$got" || fail "'$*' did not say /$pattern/: $got"
}

# Neither script builds anything for --help or a wrong argument: the build folder they were given stays absent.
for script in test run; do
  expect 0 "^usage|scripts/$script" -- env BUILD_DIR="$out/build-$script" bash "$src/scripts/$script" --help
  expect 2 "unknown argument: --no-such-flag" -- env BUILD_DIR="$out/build-$script" bash "$src/scripts/$script" --no-such-flag
  [ ! -e "$out/build-$script" ] || fail "scripts/$script made its build folder for --help or a wrong argument"
done

expect 0 "^usage: demo-server" -- "$server" --help
expect 2 "unknown or incomplete argument: --no-such-flag" -- "$server" --no-such-flag
expect 0 "^usage: shopclient" -- "$app" --help

# A port another program holds is named as such.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(60)' \
  >"$out/holder.port" &
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
for _ in $(seq 1 100); do [ -s "$out/holder.port" ] && break; sleep 0.1; done
held=$(cat "$out/holder.port")
expect 1 "cannot listen on 127.0.0.1:$held: Address already in use" -- "$server" --port "$held"

# A second demo server on the port of a running one is refused, instead of sharing its connections.
. "$src/tools/demo-server/start.sh"
if start_demo_server "$server" "$out/first-server.log"; then
  trap 'stop_demo_server; kill $holder 2>/dev/null' EXIT
  expect 1 "cannot listen on 127.0.0.1:$demo_server_port: Address already in use" -- "$server" --port "$demo_server_port"
else
  fail "the first demo server did not start"
fi

expect 0 "SIGKILL" -- bash "$src/tools/kill-sweep.sh" --help
expect 2 "KILLS must be a whole number, not 'build'" -- bash "$src/tools/kill-sweep.sh" build
expect 2 "no build folder '$out/nowhere'" -- bash "$src/tools/kill-sweep.sh" 3 "$out/nowhere"

[ "$failures" = 0 ] || exit 1
echo "commands: passed"
