#!/usr/bin/env bash
# The journeys and the main road once under AddressSanitizer (with UndefinedBehaviorSanitizer): a separate
# unity build of the application and the demo server alone (no tests) in build-asan-journeys/, then every
# journey of tests/app/journeys on the phone and the main road through it. Fails when a run fails or any run's
# log holds a sanitizer report, also one written while the process exits (static destruction).
# Not part of .ci/run: on 2 cores the extra build alone takes longer than CI's budget allows (see the report
# of the change that added it); run it by hand or in a nightly job.
#   tests/app/asan-journeys.sh [OUT_DIR]
# Environment: BUILD_DIR (default build-asan-journeys), JOBS (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$root/build-asan-journeys}
out=${1:-$build/journeys}
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DSHOPCLIENT_SANITIZE=address -DSHOPCLIENT_UNITY=ON -DSHOPCLIENT_TESTS=OFF \
  -DSHOPCLIENT_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$jobs" --target shopclient demo-server
app=$build/app/shopclient server=$build/tools/demo-server/demo-server
# Every report ends the process with an error; leaks are not checked (the platform keeps a few objects for
# the life of the process on purpose).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
rm -rf "$out"; mkdir -p "$out"
failed=0
for journey in "$root"/tests/app/journeys/*.txt; do
  name=$(basename "$journey" .txt)
  if bash "$root/tests/app/journeys/journey.sh" "$app" "$server" "$root" "$journey" phone "$out/$name" \
      >"$out/$name.out" 2>&1 && ! grep -q "Sanitizer" "$out/$name/journey.log"; then
    echo "asan: $name passed"
  else
    echo "asan: $name FAILED (see $out/$name.out and $out/$name/journey.log)"; failed=1
  fi
done
if bash "$root/tests/app/road.sh" "$app" "$server" "$root" "$out/road" >"$out/road.out" 2>&1 &&
   ! grep -q "Sanitizer" "$out/road/first.log" "$out/road/second.log"; then
  echo "asan: road passed"
else
  echo "asan: road FAILED (see $out/road.out)"; failed=1
fi
[ $failed = 0 ] && echo "asan: all passed"
exit $failed
