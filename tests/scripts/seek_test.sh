#!/usr/bin/env bash
# A show started late shows what the show played from its start shows there: for a moment
# inside every scene of the running order, the frames of a run started at it (--from, which
# runs the show headless up to it first) are the very frames of one run from the start.
# Args: build dir, source dir.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"
[ -f "$build/prismar.scenes.txt" ] || fail "no scene table"

# At 10 fps every frame of a run from the start falls on a tenth of a second: a start there
# gives the same frame times. Two frames from 1.3 s into each scene (past its first cut, where
# the scenes that draw over the previous frame have something to draw over).
fps=10
starts=$(cut -f2 "$build/prismar.scenes.txt" | awk '{printf "%.1f\n", $1 + 1.3}')
last=$(tail -1 <<< "$starts")
"$prismar" --data "$show" --frames "$work/all" --fps $fps --to "$(awk "BEGIN{print $last + 0.2}")" 2> "$work/all.txt" \
  || { cat "$work/all.txt"; fail "the run from the start failed"; }

checked=0
for start in $starts; do
  rm -rf "$work/f"
  "$prismar" --data "$show" --frames "$work/f" --fps $fps --from "$start" --to "$(awk "BEGIN{print $start + 0.2}")" \
    2> "$work/log.txt" || { cat "$work/log.txt"; fail "the run from $start s failed"; }
  grep -q "ran headless from 0.000 s to $start" "$work/log.txt" || { cat "$work/log.txt"; fail "no run-up line at $start s"; }
  # Frame i of the run from the start is at i / fps seconds.
  first=$(awk "BEGIN{printf \"%d\", $start * $fps + 0.5}")
  for i in 0 1; do
    got="$work/f/frame_$(printf %06d $i).png"
    want="$work/all/frame_$(printf %06d $((first + i))).png"
    [ -f "$got" ] && [ -f "$want" ] || fail "missing frame $i at $start s"
    diff=$(compare -metric AE "$want" "$got" null: 2>&1 || true)
    [ "${diff%%.*}" = 0 ] || fail "started at $start s, frame $i differs from the run from the start in $diff pixels"
  done
  checked=$((checked + 1))
done
echo "seek: $checked starts inside the scenes show the frames of the run from the start"
