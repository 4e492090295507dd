#!/usr/bin/env bash
# Puts and random gets through the key-value store's record code (engine_kvstore, with and without the actor
# hop when that program has it) beside Tokyo Cabinet's own `tchtest write` / `tchtest read -rnd` for the same
# number of records and the same tuning (65535 buckets, alignment 2^2, free pool 2^8, 64 MiB mapped, no lock),
# measured in the same run. Prints the times and our time divided by tchtest's. For reference only: `tchtest
# write` calls sched_yield about once per put, which our code never does, so the fair anchors are
# engine_kvstore's own plain Tokyo Cabinet loops (BM_TokyoCabinet*, and the record rows' x_tc).
#
#   bench/kvstore_vs_tchtest.sh [records]        (default 1000000; BUILD_DIR default: build)
#
# tchtest writes 8-byte keys with 8-byte values; ours are 16-byte keys with 100-byte values, so those ratios
# include the larger records (and the 4-byte write time before each value). The *TchtestShape lines write
# tchtest's own records through our record code, for a like-for-like figure.
#
# The last column divides by tchtest at Tokyo Cabinet's default 1 MiB mapping, the tuning the store had before
# it mapped 64 MiB. tchtest's small records gain more from the larger mapping than ours do, so the same-tuning
# ratio says how close we are to the library, the 1 MiB one whether the store got faster.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
records=${1:-1000000}
build=${BUILD_DIR:-$root/build}
bench="$build/bench/engine_kvstore"
if [ ! -x "$bench" ]; then
  echo "building $bench" >&2
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" engine_kvstore >/dev/null
fi
command -v tchtest >/dev/null || { echo "tchtest is missing (Debian package tokyocabinet-bin)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tc_time() { awk '/^time:/ {print $2 * 1000}'; }
tc_write=$(tchtest write -nl -xm 67108864 "$work/tc.tch" "$records" 65535 2 8 | tc_time)
tc_read=$(tchtest read -nl -rnd -xm 67108864 "$work/tc.tch" | tc_time)
rm -f "$work/tc.tch"*
tc_write_1m=$(tchtest write -nl -xm 1048576 "$work/tc.tch" "$records" 65535 2 8 | tc_time)
tc_read_1m=$(tchtest read -nl -rnd -xm 1048576 "$work/tc.tch" | tc_time)
rm -f "$work/tc.tch"*

# CSV: name,iterations,real_time,cpu_time,time_unit,...; times in milliseconds.
KVBENCH_RECORDS=$records KVBENCH_DIR="$work/ours" "$bench" --benchmark_format=csv 2>/dev/null \
  | awk -F, '/^"BM_/ {gsub(/"/, "", $1); sub(/\/.*/, "", $1); print $1, $3}' > "$work/ours.txt"

printf '%-32s %12s %14s %10s %16s %10s\n' "operation ($records records)" "time (ms)" "tchtest (ms)" "ratio" \
  "tchtest 1 MiB" "ratio"
while read -r name ms; do
  case $name in
    *Put*) tc=$tc_write tc1=$tc_write_1m ;;
    *Get*) tc=$tc_read tc1=$tc_read_1m ;;
    *) continue ;;
  esac
  awk -v n="$name" -v a="$ms" -v b="$tc" -v c="$tc1" \
    'BEGIN { printf "%-32s %12.0f %14.0f %10.2f %16.0f %10.2f\n", n, a, b, a / b, c, a / c }'
done < "$work/ours.txt"
