#!/usr/bin/env bash
# The generated show end to end, headless: the driver's whole load chain on the generated
# archive, the packed running order, and frames that are lit and move in every part of it.
# Args: build dir, source dir.
set -euo pipefail
build="$1"
prismar="$build/prismar"
tool="$build/tools/prismar-tool"
show="$build/show"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"

# The archive holds every member the parts load, the script and the position table.
"$tool" tdf verify "$show/orvale.tdf" > /dev/null || fail "the archive does not verify"
"$tool" tdf list "$show/orvale.tdf" > "$work/list.txt"
for m in prismar.tgf GUI.POS; do grep -q "$m" "$work/list.txt" || fail "$m is not in the archive"; done
"$tool" tdf extract "$show/orvale.tdf" "$work/x" > /dev/null
"$tool" tgf check "$work/x/prismar.tgf" --show "$show" > "$work/check.txt" || { cat "$work/check.txt"; fail "the packed script does not check clean"; }
# Every name the parts register (tgf names lists them, NOTHING aside) is used by the script.
registered=$("$tool" tgf names | wc -l)
grep -q "uses $registered of $registered registered" "$work/check.txt" || { cat "$work/check.txt"; fail "the script leaves registered functions unused"; }

# One second at the start of every scene of the running order: every loading step succeeds
# and each scene draws and moves (a show started late begins on a black view, so spans that
# only feed back on earlier frames are not the place to look).
[ -f "$build/prismar.scenes.txt" ] || fail "no scene table"
for start in $(cut -f2 "$build/prismar.scenes.txt" | awk '{printf "%.1f\n", $1 + 1.0}'); do
  rm -rf "$work/f"
  "$prismar" --data "$show" --frames "$work/f" --fps 10 --from $start --to $(awk "BEGIN{print $start + 1.2}") 2> "$work/log.txt" \
    || { cat "$work/log.txt"; fail "the show failed at $start s"; }
  if grep -q "ERROR" "$work/log.txt"; then cat "$work/log.txt"; fail "errors reported at $start s"; fi
  n=$(ls "$work/f" | wc -l)
  [ "$n" -ge 10 ] || fail "only $n frames at $start s"
  first="$work/f/frame_000001.png"; last="$work/f/frame_$(printf %06d $((n - 1))).png"
  # Lit: the share of pixels above a tenth of full brightness, in thousandths.
  lit=$(convert "$last" -colorspace Gray -threshold 10% -format "%[fx:int(1000*mean)]" info:)
  [ "$lit" -ge 1 ] || fail "the frame at $start s is black"
  diff=$(compare -metric AE "$first" "$last" null: 2>&1 || true)
  [ "${diff%%.*}" -gt 100 ] || fail "the picture at $start s does not move ($diff pixels differ)"
  echo "show at $start s: $n frames, $lit/1000 of it lit, $diff pixels moved"
done
# Letterboxed scenes keep their bars black whatever is laid over the picture (the Bezier
# sheets turn the whole view to its negative), and the show ends on black on every row.
brightest() { convert "$1" -crop "$2" +repage -format "%[fx:int(255*maxima)]" info:; }
bezier=$(awk -F'\t' '/^Bezier/ {print $2 + 10}' "$build/prismar.scenes.txt")
end=$(tail -n 1 "$build/prismar.scenes.txt" | cut -f3)
for span in "$bezier $(awk "BEGIN{print $bezier + 0.2}")" "$(awk "BEGIN{print $end - 0.1}") $end"; do
  set -- $span
  rm -rf "$work/f"
  "$prismar" --data "$show" --frames "$work/f" --fps 60 --from "$1" --to "$2" 2> "$work/log.txt" \
    || { cat "$work/log.txt"; fail "the show failed at $1 s"; }
  last="$(ls "$work/f"/*.png | tail -n 1)"
  top=$(brightest "$last" 320x20+0+0); bottom=$(brightest "$last" 320x20+0+220)
  [ "$top" -le 8 ] && [ "$bottom" -le 8 ] || fail "the bars at $2 s are lit ($top top, $bottom bottom)"
done
whole=$(brightest "$last" 320x240+0+0)
[ "$whole" -le 8 ] || fail "the last frame is not black (a pixel of $whole)"
echo "bars black at $bezier s and at the end, last frame at most $whole"
echo "show ok"
