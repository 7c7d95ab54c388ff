#!/usr/bin/env bash
# Size, speed and picture quality of the export's settings, side by side in one run, on the
# demanding span (default 100-120 s): RGB PSNR and SSIM against the --frames pictures of the
# same span at the same size (bench_export_quality), the file's size and the speed, with the
# program on all processors and held to two (taskset).
# Usage: bench/export_quality.sh [BUILD_DIR] [FROM TO]
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
from="${2:-100}"
to="${3:-120}"
prismar="$build/prismar"
show="$build/show"
out="$(mktemp -d /tmp/prismar-quality-bench-XXXXXX)"
trap 'rm -rf "$out"' EXIT
export SDL_AUDIODRIVER=dummy
echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$prismar" --data "$show" --frames "$out/ref" --size 1280x960 --from "$from" --to "$to" --fps 60 > /dev/null 2>&1
cpus=$(taskset -pc $$ | sed 's/.*: //')
two=$(echo "$cpus" | tr ',' '\n' | sed 's/-.*//' | head -1)
two="$two,$((two + 1))"
printf '%-34s %8s %9s %9s  %s\n' settings MB "x real" "x real/2" quality
run() {  # run NAME ARGS...
  local name=$1; shift
  local x2 x
  x=$("$prismar" --data "$show" --export "$out/$name.mp4" --from "$from" --to "$to" "$@" 2>&1 |
      sed -nE 's/.*, ([0-9.]+)x real time.*/\1/p')
  x2=$(taskset -c "$two" "$prismar" --data "$show" --export "$out/two.mp4" --from "$from" --to "$to" "$@" 2>&1 |
      sed -nE 's/.*, ([0-9.]+)x real time.*/\1/p')
  printf '%-34s %8.1f %9s %9s  %s\n' "$name" "$(echo "$(stat -c %s "$out/$name.mp4") / 1000000" | bc -l)" "$x" "$x2" \
    "$("$build/bench/bench_export_quality" "$out/$name.mp4" "$out/ref" 4 | sed 's/.*: //')"
}
run "ultrafast crf 20 (former default)" --preset ultrafast --crf 20
for q in draft share upload master; do run "--quality $q" --quality "$q"; done
run "veryfast crf 20" --preset veryfast --crf 20
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
