#!/usr/bin/env bash
# prismar-tool show review on a short script over the generated show: one sheet per base
# sequence, the index page, and shares of black, white and frozen frames that match what the
# sequences draw; wrong options are refused with a usage status.
# Args: build dir, source dir.
set -euo pipefail
tool="$1/tools/prismar-tool"
show="$1/show"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$show/orvale.tdf" ] || { echo "FAIL: no generated show in $show" >&2; exit 1; }

# A second of cleared view (black, and the same picture throughout: frozen after a beat),
# then two seconds of NOTHING, which whitens the view from the top as its progress grows.
cat > "$work/short.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(START_Scene1,1,0,0);
GUIO_AppendSequence(NOTHING,2,0,0);
GUIO_End(0);
TGF
"$tool" show review --fps 2 --rate 20 --data "$show" --script "$work/short.tgf" "$work/out" > "$work/stdout.txt" 2> "$work/stderr.txt" \
  || { cat "$work/stderr.txt"; fail "the review failed"; }
for f in index.html summary.txt 000_START_Scene1.png 001_NOTHING.png 001_NOTHING_thumb.png; do
  [ -s "$work/out/$f" ] || fail "no $f"
done
grep -q 'href="001_NOTHING.png"' "$work/out/index.html" || fail "the index does not link the sheets"
row() { awk -F'\t' -v n="$1" '$1 == n' "$work/out/summary.txt"; }
# START_Scene1: 20 frames, all black, all but the first unchanged for longer than a beat.
[ "$(row 0 | cut -f2,5,6,7,8)" = "$(printf 'START_Scene1\t20\t100%%\t0%%\t95%%')" ] || { cat "$work/out/summary.txt"; fail "the cleared second measures wrong"; }
# NOTHING: black while under 4 % of the picture area is white, white past 96 %; frozen only in
# its first frame, still the black of the second before.
IFS=$'\t' read -r _ name _ _ frames black white frozen _ <<< "$(row 1)"
[ "$name" = NOTHING ] && [ "$frames" = 40 ] && [ "${frozen%\%}" -le 3 ] || { cat "$work/out/summary.txt"; fail "the whitening measures wrong"; }
for share in "$black" "$white"; do
  v=${share%\%}
  [ "$v" -ge 8 ] && [ "$v" -le 16 ] || { cat "$work/out/summary.txt"; fail "black/white share $share is not about 12 %"; }
done
# Nothing past the show's end is measured: 60 frames at 20 a second, the last at 2.95 s.
grep -q " 60 frames at 20 fps" "$work/stdout.txt" || { cat "$work/stdout.txt"; fail "the review counts frames past the end"; }
# The sheet of two seconds at 2 thumbnails a second holds 4, with its title: wider than tall.
size=$(identify -format '%w %h' "$work/out/001_NOTHING.png")
[ "${size% *}" -gt "${size#* }" ] || fail "the sheet is $size"

# Wrong use: a usage status and a message, no folder made.
for args in "--fps 0 $work/a" "--fps x $work/a" "--rate 500 $work/a" "--fps 10 --rate 5 $work/a" "--bogus $work/a" "" "$work/a $work/b"; do
  set +e
  # shellcheck disable=SC2086
  "$tool" show review $args > /dev/null 2> "$work/err.txt"
  rc=$?
  set -e
  [ "$rc" = 2 ] || fail "show review $args ended with $rc, not 2"
  [ -s "$work/err.txt" ] || fail "show review $args said nothing"
done
[ ! -e "$work/a" ] || fail "a refused review made its folder"
set +e
"$tool" show review --data "$work/none" "$work/c" > /dev/null 2> "$work/err.txt"; rc=$?
set -e
[ "$rc" = 1 ] && grep -q "$work/none" "$work/err.txt" || fail "a missing show folder gave $rc: $(cat "$work/err.txt")"
set +e
"$tool" show review --script "$work/none.tgf" "$work/d" > /dev/null 2> "$work/err.txt"; rc=$?
set -e
[ "$rc" = 1 ] && grep -q "none.tgf" "$work/err.txt" && [ ! -e "$work/d" ] || fail "a missing script gave $rc: $(cat "$work/err.txt")"
"$tool" show --help | grep -q "show review" || fail "no help"

# What a viewer notices, against a timing file of our own: a "drop" where the black second
# gives way to NOTHING (whose white grows from the top: a small change within 100 ms, not a
# cut), a section past the end (not reached).
cat > "$work/timing.json" <<'JSON'
{"sections": [
  {"name": "intro", "first_order": 0, "orders": 1, "start_ms": 0, "end_ms": 1000},
  {"name": "drop 1", "first_order": 1, "orders": 1, "start_ms": 1000, "end_ms": 3000},
  {"name": "outro", "first_order": 2, "orders": 1, "start_ms": 9000, "end_ms": 9500}
]}
JSON
"$tool" show review --fps 2 --rate 20 --data "$show" --script "$work/short.tgf" --timing "$work/timing.json" "$work/m" > /dev/null 2> "$work/stderr.txt" \
  || { cat "$work/stderr.txt"; fail "the review with a timing file failed"; }
figure() { awk -F'\t' -v n="$1" '$1 == "figure" && $2 == n { print $3 }' "$work/m/summary.txt"; }
d=$(figure drop_1)
[ -n "$d" ] && awk -v d="$d" 'BEGIN { exit !(d > 1 && d < 30) }' || { cat "$work/m/summary.txt"; fail "the drop's change is '$d', not a sliver"; }
grep -q "outro 9.00 s (not reached)" "$work/m/summary.txt" || fail "a section past the end is not marked"
# NOTHING ends white from the top: the last frame is bright in its upper rows.
[ "$(figure last_frame_max)" -gt 200 ] || fail "the last frame's brightest value is $(figure last_frame_max)"
grep -q "rows with a value over 8: 0-" "$work/m/summary.txt" || fail "the last frame's rows are not listed"
[ "$(figure flash_over_three)" = 0 ] && [ "$(figure dark_stretches)" = 0 ] || fail "a cleared second and a whitening flash or stay dark"
grep -q "What a viewer notices" "$work/m/index.html" || fail "the index has no measures"
# A timing file that does not read is refused with its name.
echo '{"orders": []}' > "$work/bad.json"
set +e
"$tool" show review --data "$show" --script "$work/short.tgf" --timing "$work/bad.json" "$work/e" > /dev/null 2> "$work/err.txt"; rc=$?
set -e
[ "$rc" = 1 ] && grep -q "bad.json" "$work/err.txt" || fail "a timing file without sections gave $rc: $(cat "$work/err.txt")"
echo "review tool ok"
