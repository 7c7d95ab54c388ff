#!/usr/bin/env bash
# What --frames costs beside the drawing, side by side in one run: the processor time (user +
# system, every thread) of the drawing alone (--bench over the same frames: the same run
# without the writing), of --frames with this build's writer and, when a second program is
# given (a build of an earlier writer), with that one; each on every processor and held to
# two (taskset -c 0,1). Writing = frames run - drawing; the ratio is writing / drawing.
# Bytes are the whole span's frames on disk. With --size, --scale or --bilinear the drawing
# alone is the view's (--bench takes none of them), so the scaling counts as writing.
# Usage: bench/png_frames.sh [BUILD_DIR] [EARLIER_PROGRAM|-] [REPEATS] [prismar options, e.g. --from 0 --to 60]
# (default: the whole show at 60 fps, one run each; with REPEATS the least time of each is kept)
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
shift || true
earlier="${1:--}"
shift || true
repeats="${1:-1}"
shift || true
prismar="$build/prismar"
show="$build/show"
[ -x "$prismar" ] || { echo "no program at $prismar" >&2; exit 1; }
[ "$earlier" = "-" ] || [ -x "$earlier" ] || { echo "no program at $earlier" >&2; exit 1; }
out="$(mktemp -d /tmp/prismar-png-frames-XXXXXX)"
trap 'rm -rf "$out"' EXIT
echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "span: ${*:-the whole show} at 60 fps unless given"

# cpu PROGRAM PREFIX... -- ARGS...: prints the processor seconds of the run (its children too).
cpu() {
  local program=$1; shift
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  local TIMEFORMAT='%U %S' t
  t=$( { time SDL_AUDIODRIVER=dummy "${prefix[@]}" "$program" --data "$show" --fps 60 "$@" \
           > "$out/log" 2>&1; } 2>&1 ) || { echo "failed: $program $*" >&2; cat "$out/log" >&2; exit 1; }
  awk '{ printf "%.2f", $1 + $2 }' <<<"$t"
}
least() { awk 'NR == 1 || $1 < m { m = $1 } END { printf "%.2f", m }'; }

# The options of the drawing alone: those of the frames but the picture's size.
frames=("$@") drawing=()
while [ $# -gt 0 ]; do
  case "$1" in
    --size|--scale) shift ;;
    --bilinear) ;;
    *) drawing+=("$1") ;;
  esac
  shift || true
done
printf '%-22s %-16s %9s %9s %8s %10s %7s\n' processors run "cpu s" "writing s" "x draw" MB frames
for cpus in all 0,1; do
  prefix=()
  [ "$cpus" = all ] || prefix=(taskset -c "$cpus")
  draw=$(for r in $(seq "$repeats"); do cpu "$prismar" "${prefix[@]}" -- --bench "${drawing[@]}"; echo; done | least)
  printf '%-22s %-16s %9s %9s %8s %10s %7s\n' "$cpus" "drawing alone" "$draw" - - - -
  programs=("this writer:$prismar")
  [ "$earlier" = "-" ] || programs+=("earlier writer:$earlier")
  for entry in "${programs[@]}"; do
    name=${entry%%:*}
    program=${entry#*:}
    best=""
    for r in $(seq "$repeats"); do
      rm -rf "$out/frames"
      t=$(cpu "$program" "${prefix[@]}" -- --frames "$out/frames" "${frames[@]}")
      best=$(printf '%s\n%s\n' "$t" "${best:-$t}" | least)
    done
    bytes=$(find "$out/frames" -name 'frame_*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    count=$(find "$out/frames" -name 'frame_*.png' | wc -l)
    rm -rf "$out/frames"
    awk -v c="$cpus" -v n="$name" -v f="$best" -v d="$draw" -v b="$bytes" -v k="$count" \
      'BEGIN { printf "%-22s %-16s %9.2f %9.2f %8.2f %10.1f %7d\n", c, n, f, f - d, (f - d) / d, b / 1e6, k }'
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
