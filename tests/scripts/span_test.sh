#!/usr/bin/env bash
# How many frames a span has, as every headless run counts it: a table of spans and rates,
# each run with --frames (the PNG files and the progress line), --bench (its frame count),
# --export (the frames it says it wrote and its progress line) and --export-audio (the samples
# of the WAV file), which must all agree. Then --from at the show's end, and wrong values.
# Args: build dir, source dir.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"

# Samples of the data chunk of a 16-bit stereo WAV file.
wav_frames() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if tag == b"data":
        print(size // 4)
        break
    at += 8 + size + (size & 1)
PY
}

# fps | --from | --to | frames | samples at 48000 Hz. The show is 261.120 s long.
table=$(cat <<'TABLE'
5|||1306|12537600
60|30|32|120|96000
60|30|30.1|6|4800
60|30|30.101|7|5600
30|30|30.1|3|4800
24|100|101|24|48000
25|100|101.001|26|49920
29.97|30|31|30|48048
1|250||12|576000
1000|10.1|10.12|20|960
60|261.1||2|1600
60|255|999|368|294400
TABLE
)
cases=0
while IFS='|' read -r fps from to want samples; do
  span=(--fps "$fps")
  [ -z "$from" ] || span+=(--from "$from")
  [ -z "$to" ] || span+=(--to "$to")
  what="${span[*]}"
  rm -rf "$work/f" "$work/v.mp4" "$work/a.wav"

  out=$("$prismar" --data "$show" --frames "$work/f" "${span[@]}" 2>&1) || fail "--frames $what: $out"
  n=$(ls "$work/f" | wc -l)
  [ "$n" -eq "$want" ] || fail "--frames $what wrote $n frames, want $want"
  [[ "$out" == *"frames $want/$want (100%)"* ]] || fail "--frames $what: the progress line does not end at $want/$want: $out"
  [[ "$out" == *"$want frame"*" written into $work/f"* ]] || fail "--frames $what: did not say $want frames: $out"

  out=$("$prismar" --data "$show" --bench "${span[@]}" 2>/dev/null) || fail "--bench $what"
  [[ "$(head -1 <<< "$out")" == *", $want frames" ]] || fail "--bench $what: want $want frames: $(head -1 <<< "$out")"

  out=$("$prismar" --data "$show" --export "$work/v.mp4" --size 320x240 "${span[@]}" 2>&1) || fail "--export $what: $out"
  [[ "$out" == *"v.mp4: 320x240, $fps fps, $want frames,"* ]] || fail "--export $what: want $want frames: $out"
  [[ "$out" == *"export $want/$want (100%)"* ]] || fail "--export $what: the progress line does not end at $want/$want: $out"

  out=$("$prismar" --data "$show" --export-audio "$work/a.wav" "${span[@]}" 2>&1) || fail "--export-audio $what: $out"
  got=$(wav_frames "$work/a.wav")
  [ "$got" -eq "$samples" ] || fail "--export-audio $what wrote $got samples, want $samples"
  [[ "$out" == *"audio $want/$want (100%)"* ]] || fail "--export-audio $what: the progress line does not end at $want/$want: $out"
  cases=$((cases + 1))
done <<< "$table"

# --from at the show's end, or a millisecond before it.
rm -f "$work/v.mp4" "$work/a.wav"
for run in "--frames $work/f" "--bench" "--export $work/v.mp4" "--export-audio $work/a.wav"; do
  rm -rf "$work/f"
  rc=0
  # shellcheck disable=SC2086
  out=$("$prismar" --data "$show" $run --from 261.12 2>&1) || rc=$?
  [ "$rc" -eq 2 ] || fail "$run --from 261.12 gave status $rc, want 2: $out"
  [[ "$out" == *"--from 261.12 s is past the show's end (the show is 261.120 s long)"* ]] || fail "$run --from 261.12: $out"
done
[ ! -e "$work/v.mp4" ] && [ ! -e "$work/a.wav" ] || fail "a refused export left a file"
out=$("$prismar" --data "$show" --frames "$work/f" --from 261.119 2>&1) || fail "--from 261.119: $out"
[ "$(ls "$work/f" | wc -l)" -eq 1 ] || fail "--from 261.119 at 60 fps should write the one frame at 261.119 s"

# Wrong values: a usage message and status 2, nothing written.
while IFS='|' read -r text args; do
  rm -rf "$work/f"
  rc=0
  # shellcheck disable=SC2086
  out=$("$prismar" --data "$show" --frames "$work/f" $args 2>&1) || rc=$?
  [ "$rc" -eq 2 ] || fail "$args gave status $rc, want 2: $out"
  [[ "$out" == *"$text"* ]] || fail "$args did not say '$text': $out"
  [ ! -e "$work/f" ] || [ -z "$(ls "$work/f")" ] || fail "$args wrote frames"
done <<'TABLE'
--fps needs a rate from 1 to 1000 frames a second, not '-5'|--fps -5
--fps needs a rate from 1 to 1000 frames a second, not '1001'|--fps 1001
--fps needs a rate from 1 to 1000 frames a second, not '60fps'|--fps 60fps
must come after --from|--from 30 --to 30
must come after --from|--from 30.0004 --to 30
must come after --from (30.0001 s) by a millisecond|--from 30.0001 --to 30.0004
--to needs a number of seconds (0 to 2000000), not '-2'|--to -2
TABLE
echo "span ok: $cases spans"
