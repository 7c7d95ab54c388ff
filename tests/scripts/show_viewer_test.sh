#!/usr/bin/env bash
# The generated show as a viewer sees it, measured by the review at 60 frames a second: no
# stretch of more than three flashes a second over a quarter of the picture, no dark stretch
# longer than 2 s outside short fades, the letterbox on or off for a whole base sequence and
# black when on, an ending on black on every row, and both drops hitting at least as hard as
# any other cut of the show.
# Args: build dir, source dir.
set -euo pipefail
tool="$1/tools/prismar-tool"
show="$1/show"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; sed -n '/^flashes:/,$p' "$work/out/summary.txt" >&2 || true; exit 1; }
[ -f "$show/orvale.tdf" ] && [ -f "$show/orvale.timing.json" ] || { echo "FAIL: no generated show in $show" >&2; exit 1; }
"$tool" show review --rate 60 --fps 1 --data "$show" "$work/out" > /dev/null 2> "$work/stderr.txt" \
  || { cat "$work/stderr.txt" >&2; echo "FAIL: the review failed" >&2; exit 1; }
figure() {
  local v
  v=$(awk -F'\t' -v n="$1" '$1 == "figure" && $2 == n { print $3 }' "$work/out/summary.txt")
  [ -n "$v" ] || fail "the review has no figure $1"
  echo "$v"
}
[ "$(figure flash_over_three)" = 0 ] || fail "more than three flashes a second over a quarter of the picture"
[ "$(figure dark_stretches)" = 0 ] || fail "dark stretches longer than 2 s"
[ "$(figure letterbox_mixed)" = 0 ] || fail "a base sequence with the letterbox on and off"
[ "$(figure letterbox_not_black)" = 0 ] || fail "a letterbox that is not black"
[ "$(figure last_frame_max)" -le 8 ] || fail "the last frame is not black (brightest $(figure last_frame_max))"
hardest=$(figure hardest_cut)
for drop in drop_1 drop_2; do
  d=$(figure "$drop")
  awk -v d="$d" -v h="$hardest" 'BEGIN { exit !(d >= h) }' || fail "$drop changes the picture by $d, the hardest cut by $hardest"
done
echo "the show as a viewer sees it: ok (drops $(figure drop_1) and $(figure drop_2), hardest other cut $hardest, flashes at most $(figure flash_peak) a second)"
