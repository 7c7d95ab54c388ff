#!/usr/bin/env bash
# A short run of one harness on its seed corpus (PRISMAR_FUZZ_SMOKE_SECONDS, default 4):
# fails on any finding, with the reproducer's path.
# Args: HARNESS SEEDS DICT WORKDIR
set -euo pipefail
harness="$1" seeds="$2" dict="$3" work="$4"
seconds="${PRISMAR_FUZZ_SMOKE_SECONDS:-4}"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
set +e
"$harness" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -dict="$dict" -artifact_prefix="$work/findings/" -print_final_stats=1 \
  "$work/corpus" "$seeds" > "$work/log.txt" 2>&1
rc=$?
set -e
grep -E "^stat::number_of_executed_units|^stat::average_exec_per_sec" "$work/log.txt" || true
found=$(ls "$work/findings" 2>/dev/null | grep -E '^(crash|leak|oom|timeout)-' | head -5 || true)
if [ $rc -ne 0 ] || [ -n "$found" ]; then
  tail -60 "$work/log.txt"
  for f in $found; do echo "reproduce: $harness $work/findings/$f"; done
  echo "FAIL: $(basename "$harness") found a fault (exit $rc)"
  exit 1
fi
echo "$(basename "$harness"): no findings in $seconds s"
