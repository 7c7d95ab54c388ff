#!/usr/bin/env bash
# A few frames of every scene of the generated show, headless, by the sanitizer build: each
# run ends cleanly with zero reports. Scenes run side by side (PRISMAR_SAN_JOBS, default the
# number of cores).
# Args: PRISMAR SEED_BUILD SUPPRESSIONS
set -euo pipefail
prismar="$1" seed="$2" supp="$3"
source "$(dirname "$0")/common.sh"
show="$seed/show" scenes="$seed/prismar.scenes.txt"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$show/orvale.tdf" ] && [ -f "$scenes" ] || fail "no generated show in $seed (build the default tree first)"
san_env "$supp"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# One second into each scene, three frames at 10 fps.
cut -f2 "$scenes" | awk '{printf "%.1f\n", $1 + 1.0}' > "$work/starts"
run_scene() {
  local start="$1" dir="$work/s$1"
  local to; to=$(awk "BEGIN{print $start + 0.3}")
  local rc=0
  "$prismar" --data "$show" --frames "$dir" --fps 10 --from "$start" --to "$to" > "$dir.log" 2>&1 || rc=$?
  local reports; reports=$(san_reports "$dir.log")
  local n; n=$(ls "$dir" 2>/dev/null | wc -l)
  if [ $rc -ne 0 ] || [ -n "$reports" ] || [ "$n" -lt 3 ]; then
    echo "scene at $start s: exit $rc, $n frames"; tail -40 "$dir.log"; return 1
  fi
  echo "scene at $start s: $n frames, no reports"
}
export -f run_scene san_reports
export prismar show work
jobs="${PRISMAR_SAN_JOBS:-$(nproc)}"
if ! xargs -P "$jobs" -I{} bash -c 'run_scene {}' < "$work/starts"; then
  fail "the sanitizer build reported faults or did not finish a scene"
fi
echo "all $(wc -l < "$work/starts") scenes ran clean under the sanitizers"
