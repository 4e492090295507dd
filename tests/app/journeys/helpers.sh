# The shared opening of the journey scripts (journey.sh, basket.sh, orders.sh, favourites.sh, tiles/tiles.sh),
# sourced by them:
#   . "$src/tests/app/journeys/helpers.sh"; open_journey NAME SERVER_BIN SOURCE_DIR OUT_DIR phone|tablet
# empties OUT_DIR, starts the demo server on a free loopback port (its output in OUT_DIR/server.log; stopped when
# the script exits) and sets up an English-speaking device of that kind on a fresh data directory
# (OUT_DIR/home). When the script fails, OUT_DIR is copied to OUT_DIR.failed once the server has stopped, so
# that the logs and pictures of the failing run outlive the next run (which empties OUT_DIR). It sets
# $demo_server_port, $JOURNEY_OUT, $SHOPCLIENT_HOME, $SHOPCLIENT_DEVICE, the x of the basket
# buttons at the right edge of a catalogue list's rows ($JOURNEY_BASKET_BUTTON_X) and the class-name suffix of
# the device's own screens ($JOURNEY_SCREEN_SUFFIX), and the days ahead a journey may choose or expect: tomorrow and
# five days on, as "YYYY-MM-DD" ($JOURNEY_DAY_1, $JOURNEY_DAY_5) and as German screens write them
# ($JOURNEY_DAY_1_DE, $JOURNEY_DAY_5_DE: "16. Dezember 2026"), and the day it starts as French screens write it
# ($JOURNEY_DAY_0_FR: "mardi, 15 décembre 2026"). It defines `fail MESSAGE [LOG]`, which says what failed
# (named NAME), shows the log and ends the script, `has LOG TEXT WHAT`, which fails unless the log holds
# the text, `start_piped_app` with `run_part` for journeys in parts and `sync_trouble` (below).
open_journey() {
  journey_name=$1
  local server_bin=$2 src=$3 out=$4 device=$5
  rm -rf "$out"; mkdir -p "$out"
  . "$src/tools/demo-server/start.sh"
  start_demo_server "$server_bin" "$out/server.log" || { echo "$journey_name: the demo server did not start" >&2; exit 1; }
  trap 'journey_status=$?; stop_demo_server; keep_failed_run "$journey_status"' EXIT
  unset LC_ALL LC_MESSAGES LC_NUMERIC
  export LANG=en_US.UTF-8 LANGUAGE=en JOURNEY_OUT=$out SHOPCLIENT_HOME=$out/home SHOPCLIENT_DEVICE=$device
  # Texts whose misfit is a known fault of a screen awaiting its mend ('expect fitted' prints them instead).
  export SHOPCLIENT_KNOWN_UNFITTED=$src/tests/app/known-unfitted.txt
  case $device in
    tablet) export JOURNEY_BASKET_BUTTON_X=738 JOURNEY_SCREEN_SUFFIX=IPad ;;
    *) export JOURNEY_BASKET_BUTTON_X=290 JOURNEY_SCREEN_SUFFIX= ;;
  esac
  journey_days
}
# The days ahead, counted from the day the journey starts: a journey started in the last minute of a day waits
# for the next, so that its days are the application's days all through the run.
journey_days() {
  while [ "$(date +%H%M)" = 2359 ]; do sleep 1; done
  local months=(Januar Februar März April Mai Juni Juli August September Oktober November Dezember) n
  for n in 1 5; do
    export "JOURNEY_DAY_$n=$(date -d "12:00 today +$n days" +%F)"
    export "JOURNEY_DAY_${n}_DE=$(date -d "12:00 today +$n days" +%-d). ${months[$(( 10#$(date -d "12:00 today +$n days" +%m) - 1 ))]} $(date -d "12:00 today +$n days" +%Y)"
  done
  local days_fr=(dimanche lundi mardi mercredi jeudi vendredi samedi)
  local months_fr=(janvier février mars avril mai juin juillet août septembre octobre novembre décembre)
  export "JOURNEY_DAY_0_FR=${days_fr[$(date -d "12:00 today" +%w)]}, $(date -d "12:00 today" +%-d) ${months_fr[$(( 10#$(date -d "12:00 today" +%m) - 1 ))]} $(date -d "12:00 today" +%Y)"
}
keep_failed_run() {
  [ "$1" = 0 ] && return
  rm -rf "$JOURNEY_OUT.failed"
  cp -a "$JOURNEY_OUT" "$JOURNEY_OUT.failed" && echo "$journey_name: the failing run is kept in $JOURNEY_OUT.failed" >&2
}
fail() { echo "$journey_name: $1" >&2; if [ -n "${2:-}" ]; then cat "$2" >&2; fi; exit 1; }
has() { grep -qF -- "$2" "$1" || fail "$3: the log lacks: $2" "$1"; }
# start_piped_app APP PARTS_DIR LOG starts the application reading its script from a pipe, so that a journey can
# change the demo shop between its parts (sets $app_pid; the pipe is file descriptor 3, which the journey closes
# with `exec 3>&-` when done); run_part PART then runs PARTS_DIR/PART.txt and waits until the application has
# worked through it (its echo in LOG); a part that failed ends the journey.
start_piped_app() {
  piped_parts=$2 piped_log=$3
  mkfifo "$JOURNEY_OUT/script"
  "$1" --sync-port "$demo_server_port" --drive - <"$JOURNEY_OUT/script" >"$piped_log" 2>&1 &
  app_pid=$!
  exec 3>"$JOURNEY_OUT/script"
}
run_part() {
  echo "include $piped_parts/$1.txt" >&3
  echo "echo part done: $1" >&3
  for _ in $(seq 1 1200); do
    grep -qx "part done: $1" "$piped_log" && break
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended during $1" "$piped_log"
    sleep 0.1
  done
  grep -qx "part done: $1" "$piped_log" || fail "$1 did not end" "$piped_log"
  if grep -q "^stdin:" "$piped_log"; then fail "$1 failed" "$piped_log"; fi
}
# sync_trouble [WORDS] has the demo shop answer every sync from now on with the trouble WORDS name (the words of
# its "/demo/sync-trouble" control, such as "cut=300" or "status=500"); without words, as usual again.
sync_trouble() {
  curl -sf -d "" "http://127.0.0.1:$demo_server_port/demo/sync-trouble${1:+?$1}" >/dev/null ||
    fail "the demo shop refused the sync trouble '${1:-}'"
}
# parts_around APP PARTS_DIR CONTROL BEFORE AFTER PICTURE... runs part BEFORE, has the demo shop change as its
# loopback control CONTROL says (a path with its query, such as "demo/edition?n=2" or "demo/shop-list?drop=1"), runs
# part AFTER, ends the application and checks that each PICTURE (a name without ".png") was taken.
parts_around() {
  local app=$1 parts=$2 control=$3 before=$4 after=$5 picture
  shift 5
  start_piped_app "$app" "$parts" "$JOURNEY_OUT/journey.log"
  run_part "$before"
  curl -sf -d "" "http://127.0.0.1:$demo_server_port/$control" >/dev/null || fail "the demo shop refused $control"
  run_part "$after"
  exec 3>&-
  wait "$app_pid" || fail "the application failed" "$JOURNEY_OUT/journey.log"
  for picture in "$@"; do
    [ -s "$JOURNEY_OUT/$picture.png" ] || fail "no picture $picture.png"
  done
}
# parts_around_edition APP PARTS_DIR EDITION BEFORE AFTER PICTURE... is parts_around with the demo shop serving
# EDITION from the next sync on.
parts_around_edition() {
  local app=$1 parts=$2 edition=$3
  shift 3
  parts_around "$app" "$parts" "demo/edition?n=$edition" "$@"
}
