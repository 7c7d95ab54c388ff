#!/usr/bin/env bash
# prismar --bench over a short span of the built show: the report's parts in text and JSON,
# the plain code paths, and the options it refuses. Args: build dir, source dir.
set -euo pipefail
prismar="$1/prismar"
show="$1/show"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$show/orvale.tdf" ] || { echo "FAIL: no generated show in $show" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy
expect() {  # expect CODE TEXT-IN-OUTPUT ARGS...
  local want=$1 text=$2; shift 2
  local rc=0 out
  out=$("$prismar" --data "$show" "$@" 2>&1) || rc=$?
  [ $rc -eq $want ] || fail "prismar $* gave exit code $rc, want $want: $out"
  [[ "$out" == *"$text"* ]] || fail "prismar $* did not say '$text': $out"
}
expect 2 "--plain goes with --bench" --plain
expect 2 "--json goes with --bench" --json
expect 2 "--bench cannot go with --frames" --bench --frames /tmp/never
expect 2 "--bench cannot go with --window" --bench --window
expect 2 "must come after --from" --bench --from 20 --to 10
expect 2 "needs a rate" --bench --fps -3
expect 2 "needs a number of seconds" --bench --to later

# Two seconds of the ray-cast ring: every section of the report, the ring's function among
# the public functions and as a base sequence.
out=$("$prismar" --data "$show" --bench --from 163.5 --to 165.5 2>/dev/null)
for text in "frames" "start-up, process start to the end of the first frame" \
            "start-up, launch to the end of the first frame" "member decoding" "archive open" \
            "ECPMC" "public functions" "frames of each base sequence" "ECPMC_Runeando2" "peak memory"; do
  [[ "$out" == *"$text"* ]] || fail "the report has no '$text': $out"
done
grep -q "SIMD code paths, .* 120 frames" <<<"$out" || fail "2 s at 60 fps are 120 frames: $out"

json=$("$prismar" --data "$show" --bench --plain --json --from 163.5 --to 164.5 --fps 30 2>/dev/null)
has() { grep -qE "$1" <<<"$json" || fail "the JSON report has no $1: $json"; }
has '"plain": true'
has '"fps": 30,'
has '"frame": \{"calls": 30,'
has '\{"name": "ECPMC_Runeando2", "calls": 30, "mean_us": [0-9.]+, "median_us": [0-9.]+, "p99_us": [0-9.]+, "max_us": [0-9.]+\}'
has '\{"step": "archive open", "ms": [0-9.]+\}'
# The time before launch is the dynamic loader's: more than nothing, less than the whole start.
loader=$(sed -nE 's/.*"process_start_to_launch_ms": ([0-9.]+),.*/\1/p' <<<"$json")
total=$(sed -nE 's/.*"startup": \{"total_ms": ([0-9.]+),.*/\1/p' <<<"$json")
[ -n "$loader" ] && awk -v l="$loader" -v t="$total" 'BEGIN { exit !(l > 0 && l < 10000 && t > 0) }' \
  || fail "process start to launch: '$loader' ms (launch to the first frame $total ms)"
has '"base_sequences": \[$'
has '"peak_memory_mb": [0-9.]+$'
# Balanced brackets and braces, and the last line closes the object.
[ "$(tr -cd '{' <<<"$json" | wc -c)" -eq "$(tr -cd '}' <<<"$json" | wc -c)" ] || fail "braces: $json"
[ "$(tr -cd '[' <<<"$json" | wc -c)" -eq "$(tr -cd ']' <<<"$json" | wc -c)" ] || fail "brackets: $json"
[ "$(tail -n1 <<<"$json")" = "}" ] || fail "the JSON report does not end with }: $json"
# A span after the end of the show is refused, without a report.
expect 2 "past the show's end" --bench --from 5000 --to 5001
out=$("$prismar" --data "$show" --bench --from 5000 2>/dev/null) || true
[ -z "$out" ] || fail "a refused bench printed a report: $out"
echo "bench ok"
