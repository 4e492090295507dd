#!/usr/bin/env bash
# A walk over every screen the router opens and the main taps of each tab, to read what each says: for every run
# (a shop configuration, a shop, the device's language and the device) the application starts fresh against the
# demo servers, logs in, and for each screen prints the texts in sight (`shown`), the view tree and the words
# shown in English for lack of a translation, and takes its picture. flag-texts.py then reads the logs and names
# every text that says something wrong (a raw key, a placeholder left in, "nan", an English word on a German
# screen, the other language's decimal mark, a foreign currency, a date in 1970, ...).
#   walk.sh SHOPCLIENT DEMO_SERVER SOURCE_DIR OUT_DIR [RUN ...]
# RUN is CONFIGURATION:SHOP:LANGUAGE:DEVICE, e.g. demoShopNetPrices:de:en:phone: the configuration as
# configurations/bundle.sh takes it ("demoShop" for the plain one), the shop by its language ("de" the German
# Demo-Shop, "fr" the Swiss shop in French; either in any language, demoShop:fr:de:phone too), the device's
# language and "phone" or "tablet". Without RUN, the runs below. Each run's log, pictures and flags go to
# OUT_DIR/RUN; the runs go two at a time.
set -euo pipefail
app=$1 server_bin=$2 src=$3 out=$4
shift 4
runs=("$@")
if [ "${#runs[@]}" = 0 ]; then
  runs=(demoShop:de:en:phone demoShop:de:de:tablet demoShop:fr:fr:phone demoShop:fr:fr:tablet
        demoShopNetPrices:de:en:phone demoShopHiddenPrices:de:de:phone demoShopNetForPrivate:fr:en:phone)
fi
here=$src/tests/app/walk
mkdir -p "$out"

walk_run() {
  local run=$1 configuration shop language device dir
  IFS=: read -r configuration shop language device <<<"$run"
  dir=$out/${run//:/-}
  rm -rf "$dir"; mkdir -p "$dir"
  (
    . "$src/tools/demo-server/start.sh"
    start_demo_server "$server_bin" "$dir/server.log" || { echo "walk $run: the demo server did not start" >&2; exit 1; }
    trap stop_demo_server EXIT
    unset LC_ALL LC_MESSAGES LC_NUMERIC
    export LANGUAGE=$language LANG=${language}_${language^^}.UTF-8 SHOPCLIENT_HOME=$dir/home SHOPCLIENT_DEVICE=$device
    [ "$language" = en ] && export LANG=en_US.UTF-8
    # A device speaking a shop's language is given that shop at once. To walk the other shop in this language, a
    # language neither shop nor string table speaks comes first: the application asks for the shop, and its words
    # fall to the run's language, listed next.
    if [ "$language" != "$shop" ] && { [ "$language" = de ] || [ "$language" = fr ]; }; then
      export LANGUAGE=zz:$language
    fi
    if [ "$configuration" != demoShop ]; then
      export SHOPCLIENT_BUNDLE=$dir/bundle
      bash "$src/tests/app/journeys/configurations/bundle.sh" "$src/data/demo" "$configuration" "$SHOPCLIENT_BUNDLE" >/dev/null
    fi
    python3 "$here/walk-script.py" "$shop" "$language" "$device" "$dir" >"$dir/walk.txt"
    # Standard input: a screen that cannot be reached prints its error and the walk goes on.
    "$app" --sync-port "$demo_server_port" --drive - <"$dir/walk.txt" >"$dir/walk.log" 2>&1 || true
    python3 "$here/flag-texts.py" --shop "$shop" "$dir/walk.log" >"$dir/flags.txt" || true
    echo "walk $run: $(grep -c '^screen ' "$dir/walk.log" || true) screens, $(grep -c . "$dir/flags.txt" || true) flags ($dir/flags.txt)"
  )
}

pids=()
for run in "${runs[@]}"; do
  walk_run "$run" &
  pids+=($!)
  if [ "${#pids[@]}" -ge 2 ]; then wait "${pids[0]}" || true; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
