#!/usr/bin/env bash
# The blocks the docs mark "pasted whole by tests/app/docs-blocks.sh" are pasted into a shell as a reader would
# paste them: the whole block at once, read by bash line by line, so that a program it starts (the application on
# standard input) takes the lines after it as typed input. Each must end with status 0 and leave the pictures it
# names. The folder /tmp/ of a block becomes this test's own, so that a reader's files and parallel runs are safe.
#   docs-blocks.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -uo pipefail
src=$1 build=$2 out=$3
rm -rf "$out"; mkdir -p "$out/top"
ln -s "$build" "$out/top/build"
failures=0 blocks=0
for doc in "$src"/README.md "$src"/docs/*.md; do
  # A marked block: the indented lines right after the marker.
  block=$(awk '/<!-- pasted whole by tests\/app\/docs-blocks.sh -->/ {take = 1; next}
               take && /^    / {sub(/^    /, ""); print; next}
               take {exit}' "$doc")
  [ -n "$block" ] || continue
  blocks=$((blocks + 1))
  block=${block//\/tmp\//$out\/}
  pictures=$(grep -o "$out/[^ ]*\.png" <<<"$block")
  # The block runs in a session of its own, so that what it started in the background (a server) ends with it.
  (cd "$out/top" && printf '%s\n' "$block" |
     timeout 180 setsid bash -c 'echo $$ >"$0"; exec bash' "$out/session-$blocks") >"$out/block-$blocks.log" 2>&1
  status=$?
  kill -- "-$(cat "$out/session-$blocks")" 2>/dev/null
  if [ "$status" != 0 ]; then
    echo "docs-blocks: the block of ${doc#$src/} ended with status $status:" >&2
    tail -20 "$out/block-$blocks.log" >&2
    failures=$((failures + 1))
  fi
  for picture in $pictures; do
    [ -s "$picture" ] || { echo "docs-blocks: the block of ${doc#$src/} left no $picture" >&2; failures=$((failures + 1)); }
  done
done
[ "$blocks" -gt 0 ] || { echo "docs-blocks: no marked block found" >&2; exit 1; }
[ "$failures" = 0 ] || exit 1
echo "docs-blocks: $blocks blocks passed"
