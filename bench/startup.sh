#!/usr/bin/env bash
# Start-up side by side in one run: the time from the process's start to the first picture in
# a window (Xvfb, presenting on the window's surface, no setup dialog, the parts loading beside
# the show as in a plain play, the run ended by a grab of that picture) and to the end of the
# first headless frame (--bench), for each program given, the runs of the programs taken in
# turn so that a change in the machine's load falls on all of them. Every run once with the
# processors the shell may use and once held to two (taskset). Prints the minimum and the
# median of each.
# Usage: bench/startup.sh [RUNS] PROGRAM [PROGRAM...] (default: 9 runs of build/prismar)
set -euo pipefail
# One display server for every run, started here when there is none.
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
here="$(cd "$(dirname "$0")" && pwd)"
runs=9
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then runs=$1; shift; fi
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$here/../build/prismar")
show="${PRISMAR_SHOW:-$here/../build/show}"
work="$(mktemp -d /tmp/prismar-startup-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cpus=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | sed 's/-.*//' | head -1)
two="$cpus,$((cpus + 1))"
echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

window() {  # window PROGRAM OUT [taskset list]
  local program=$1 out=$2 pin=${3:-}
  local pinned=(); [ -n "$pin" ] && pinned=(taskset -c "$pin")
  # The grab that ends the run writes a file, and a run that writes files loads every part
  # before its first frame; PRISMAR_LOAD_BESIDE=1 makes it load as a plain play does, beside the
  # show, so the time is the one a viewer waits for.
  PRISMAR_LOAD_BESIDE=1 SDL_AUDIODRIVER=dummy PRISMAR_PRESENT=surface "${pinned[@]}" "$program" --data "$show" --no-setup \
    --window 640x480 --mute --trace --grab 0 "$work/grab.png" > "$work/log" 2>&1 || { tail -3 "$work/log"; return 1; }
  grep -oE "First picture in the window [0-9.]+ ms after the process started" "$work/log" \
    | sed -E 's/.* ([0-9.]+) ms .*/\1/' >> "$out"
}
headless() {  # headless PROGRAM OUT [taskset list]
  local program=$1 out=$2 pin=${3:-}
  local pinned=(); [ -n "$pin" ] && pinned=(taskset -c "$pin")
  SDL_AUDIODRIVER=dummy "${pinned[@]}" "$program" --data "$show" --bench --to 0.05 --json 2> /dev/null \
    | sed -nE 's/.*"total_ms": ([0-9.]+), "process_start_to_launch_ms": ([0-9.]+),.*/\1 \2/p' \
    | awk '{ printf "%.2f\n", $1 + $2 }' >> "$out"
}
for ((r = 0; r < runs; r++)); do
  for i in "${!programs[@]}"; do
    p=${programs[$i]}
    window "$p" "$work/w$i"
    window "$p" "$work/w2$i" "$two"
    headless "$p" "$work/h$i"
    headless "$p" "$work/h2$i" "$two"
  done
done

stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) printf "min %6.1f  median %6.1f  (%d runs)", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), NR; else printf "no runs" }'; }
for i in "${!programs[@]}"; do
  echo "${programs[$i]}:"
  printf '  %-44s %s\n' "first picture in a window, all processors" "$(stats "$work/w$i") ms"
  printf '  %-44s %s\n' "first picture in a window, two processors" "$(stats "$work/w2$i") ms"
  printf '  %-44s %s\n' "first headless frame (--bench), all" "$(stats "$work/h$i") ms"
  printf '  %-44s %s\n' "first headless frame (--bench), two" "$(stats "$work/h2$i") ms"
done
echo "(from the process's start; load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
