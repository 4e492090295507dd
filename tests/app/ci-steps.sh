#!/usr/bin/env bash
# CI's steps on a stand-in tree: .ci/run and scripts/ci-figures as they are, the commands they run replaced by
# small scripts. The checks run beside the tests through scripts/test's SHOPCLIENT_BESIDE_TESTS; a check that
# fails fails the run naming it; the figures give a step run beside another its own row and count the run's
# wall once.
#   ci-steps.sh SOURCE_DIR OUT_DIR
set -uo pipefail
src=$1 out=$2
rm -rf "$out"; mkdir -p "$out/tree/.ci" "$out/tree/scripts"
failures=0
fail() { echo "ci-steps: $1" >&2; failures=$((failures + 1)); }
tree=$out/tree
cp "$src/.ci/run" "$tree/.ci/run"
cp "$src/scripts/ci-figures" "$tree/scripts/ci-figures"
# The stand-in scripts/test runs what it is handed beside its "tests" and fails when that fails, as the real one.
cat >"$tree/scripts/test" <<'STANDIN'
bash -c "$SHOPCLIENT_BESIDE_TESTS" >"$(dirname "$0")/../beside.log" 2>&1 &
beside=$!
echo "100% tests passed, 0 tests failed out of 3"
wait $beside; status=$?
cat "$(dirname "$0")/../beside.log"
exit $status
STANDIN
echo 'true' >"$tree/scripts/run"
check() { printf 'import sys\nprint("%s: checked")\nsys.exit(%s)\n' "$1" "$2" >"$tree/scripts/$1"; }

check check-headers 0
check check-threads 0
bash "$tree/.ci/run" >"$out/passed.log" 2>&1 || fail "the run failed with every step passing: $(cat "$out/passed.log")"
grep -q '^== ci: scripts/check-threads passed in [0-9]* s (CPU [0-9]* s, load .*), beside scripts/test$' "$out/passed.log" ||
  fail "the thread check's line does not say it ran beside scripts/test: $(cat "$out/passed.log")"
grep -q '^== ci: all passed in [0-9]* s (CPU [0-9]* s)$' "$out/passed.log" || fail "no line for the whole run"

figures=$(python3 "$tree/scripts/ci-figures" "$out/passed.log" 2>&1) || fail "ci-figures failed: $figures"
rows=$(grep -c '^| `' <<<"$figures")
[ "$rows" = 5 ] || fail "ci-figures printed $rows rows, not 5 (scripts/test, two checks, scripts/run, the run): $figures"
grep -q "^| \`scripts/check-headers\`, beside \`scripts/test\`'s tests" <<<"$figures" ||
  fail "the header check has no row of its own beside scripts/test: $figures"
grep -q '^| `all`' <<<"$figures" && fail "the run's last line became a step: $figures"

for failing in check-headers check-threads; do
  check check-headers 0
  check check-threads 0
  check "$failing" 1
  bash "$tree/.ci/run" >"$out/$failing.log" 2>&1 && fail "the run passed with scripts/$failing failing"
  grep -q "^== ci: scripts/$failing failed (exit 1)" "$out/$failing.log" ||
    fail "the run did not name scripts/$failing as failed: $(cat "$out/$failing.log")"
  grep -q '^== ci: all passed' "$out/$failing.log" && fail "the run said it passed with scripts/$failing failing"
done

[ $failures = 0 ] && echo "ci-steps: passed"
exit $((failures > 0))
