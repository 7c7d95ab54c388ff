#!/usr/bin/env bash
# Whole-show export speed, side by side in one run: the pipelined export with the encoder's
# own thread count, with the encoder held to 2 threads, the whole program held to 2 processors
# (taskset), and the one-thread pipeline (render, scale, encode, mux in turn) it replaces.
# Usage: bench/export_speed.sh [BUILD_DIR] [extra prismar options, e.g. --to 60 --preset veryfast]
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
shift || true
prismar="$build/prismar"
show="$build/show"
out="$(mktemp -d /tmp/prismar-export-bench-XXXXXX)"
trap 'rm -rf "$out"' EXIT
echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %8s %7s %7s %7s %7s %7s %7s %7s %8s %6s\n' run seconds "x real" render scale encode audio mux waited "cpu ms/f" MB
run() {  # run NAME PREFIX... -- ARGS...
  local name=$1; shift
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  local log="$out/$name.log"
  SDL_AUDIODRIVER=dummy "${prefix[@]}" "$prismar" --data "$show" --export "$out/$name.mp4" "$@" > "$log" 2>&1 ||
    { echo "$name failed:"; cat "$log"; return 1; }
  local line; line=$(grep "busy seconds" "$log")
  # "N frames (T of show) in W s, Xx real time; busy seconds: render R, scale S, encode E, audio A, mux M; the renderer waited V"
  local wall x r s e a m v c
  wall=$(sed -E 's/.* in ([0-9.]+) s,.*/\1/' <<<"$line")
  x=$(sed -E 's/.*, ([0-9.]+)x real time.*/\1/' <<<"$line")
  r=$(sed -E 's/.*render ([0-9.]+),.*/\1/' <<<"$line")
  s=$(sed -E 's/.*scale ([0-9.]+),.*/\1/' <<<"$line")
  e=$(sed -E 's/.*encode ([0-9.]+),.*/\1/' <<<"$line")
  a=$(sed -E 's/.*audio ([0-9.]+),.*/\1/' <<<"$line")
  m=$(sed -E 's/.*mux ([0-9.]+);.*/\1/' <<<"$line")
  v=$(sed -E 's/.*waited ([0-9.]+).*/\1/' <<<"$line")
  c=$(sed -E 's/.*\(([0-9.]+) ms a frame.*/\1/' <<<"$line")
  printf '%-28s %8s %7s %7s %7s %7s %7s %7s %7s %8s %6s\n' "$name" "$wall" "$x" "$r" "$s" "$e" "$a" "$m" "$v" "$c" \
    "$(du -m "$out/$name.mp4" | cut -f1)"
}
run pipelined -- "$@"
run pipelined-encoder-2-threads -- --threads 2 "$@"
run pipelined-taskset-0,1 taskset -c 0,1 -- "$@"
run serial-one-thread -- --export-serial "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
