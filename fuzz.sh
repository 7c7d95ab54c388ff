#!/usr/bin/env bash
# Runs every fuzzing harness for SECONDS each (default 60), FUZZ_JOBS at a time (default 4),
# and reports executions, speed and findings with the command that reproduces each.
# The corpora grow in build-san/fuzz/corpus/ from run to run; findings land in
# build-san/fuzz/findings/HARNESS/. Needs clang (scripts/packages.txt installs it).
# Usage: ./fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
case "${1:-}" in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(archive cox gif tga bmp image script clip pos font module numbers reload setup)
jobs="${FUZZ_JOBS:-4}"
[[ "$jobs" =~ ^[0-9]+$ ]] && [ "$jobs" -gt 0 ] || { echo "fuzz.sh: FUZZ_JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2; }
for h in "${harnesses[@]}"; do
  [ -f "$here/tests/fuzz/fuzz_$h.cpp" ] || { echo "fuzz.sh: no harness named '$h' (see tests/fuzz/)" >&2; exit 2; }
done

install_packages
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing" >&2; exit 1; }
# The seeds come from the show the default tree generates.
[ -f "$here/build/show-extra/prismar.tgf" ] || build_tree default
cmake --preset sanitize -S "$here" >/dev/null
cmake --build "$here/build-san" --target sanitizer_checks -j "$(nproc)"
san="$here/build-san"
bash "$here/tests/fuzz/seeds.sh" "$san/fuzz/seeds" "$here/build/show" "$here/build/show-extra" "$san/tools/prismar-tool"

run_one() {
  local h="$1" dir="$san/fuzz"
  mkdir -p "$dir/corpus/$h" "$dir/findings/$h" "$dir/logs"
  # A 60 s bound for one input, far above what any input takes: the harnesses skip the GIFs
  # that describe huge pictures (a few bytes may rightly describe 16384 x 16384) and clips of
  # more frames than they play.
  # Leak checks stay off: every block of GetMem is held by its arena, so the checker could not
  # report one, and the scan after each run that keeps a block would cost most of the time.
  # Inputs up to 16 KB hold the seeds and what the loaders read; a clip of the three frames
  # its harness opens takes under 8 KB, so its inputs stop there.
  local max_len=16384
  [ "$h" != clip ] || max_len=8192
  "$dir/fuzz_$h" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -max_len="$max_len" -detect_leaks=0 -dict="$here/tests/fuzz/dict/$h.dict" \
    -artifact_prefix="$dir/findings/$h/" -print_final_stats=1 \
    "$dir/corpus/$h" "$dir/seeds/$h" > "$dir/logs/$h.log" 2>&1 || true
}
export -f run_one
export san here seconds
echo "fuzzing ${#harnesses[@]} harnesses for $seconds s each, $jobs at a time"
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

found=0
printf '%-8s %12s %10s %8s  %s\n' harness executions "exec/s" corpus findings
for h in "${harnesses[@]}"; do
  log="$san/fuzz/logs/$h.log"
  execs=$(awk '/^stat::number_of_executed_units/{print $2}' "$log")
  rate=$(awk '/^stat::average_exec_per_sec/{print $2}' "$log")
  corpus=$(ls "$san/fuzz/corpus/$h" | wc -l)
  # Crashes, leaks, memory and time outs are findings; slow units (over 10 s) only a note.
  mapfile -t files < <(ls "$san/fuzz/findings/$h" 2>/dev/null | grep -E '^(crash|leak|oom|timeout)-' || true)
  slow=$(ls "$san/fuzz/findings/$h" 2>/dev/null | grep -c '^slow-unit-' || true)
  printf '%-8s %12s %10s %8s  %s\n' "$h" "${execs:-?}" "${rate:-?}" "$corpus" "${#files[@]}"
  [ "$slow" -eq 0 ] || echo "  $slow inputs took over 10 s (slow-unit-* beside the findings)"
  for f in "${files[@]}"; do
    echo "  reproduce: $san/fuzz/fuzz_$h $san/fuzz/findings/$h/$f"
    found=$((found + 1))
  done
  if [ -z "$execs" ]; then echo "  the run did not finish: see $log"; found=$((found + 1)); fi
done
[ $found -eq 0 ] || { echo "fuzz.sh: $found findings"; exit 1; }
echo "fuzz.sh: no findings"
