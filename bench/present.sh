#!/usr/bin/env bash
# Presenting in a window where OpenGL draws on the CPU, side by side in one run: 20 s of the
# show in a 1280x960 window (Xvfb), the program and the X server held to two processors;
# through OpenGL (Mesa's llvmpipe) with the raster threads the program asks for (two here) and
# with none (LP_NUM_THREADS=0: the quad drawn on the presenting thread), and through the
# window's own surface filled by the program's scaler (PRISMAR_PRESENT=surface), bilinear and
# nearest (the setup dialog's filter); each alone and beside a busy process on the same two
# processors. Reports the program's processor time as a share of
# one processor while it plays (from the first paced present to the end, every thread, from
# --trace), the same over the whole process (loading and the run-up to the start time
# included), the X server's (which copies the surface or the rasteriser's picture to its
# screen), the presents and late presents (a refresh that showed the previous picture again),
# the share of the pixels of whole pictures the surface sent (only its changed parts go) and the
# first picture's time from the process's start.
# Usage: bench/present.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
seconds="${2:-20}"
prismar="$build/prismar"
show="$build/show"
work="$(mktemp -d /tmp/prismar-present-bench-XXXXXX)"
busy=""
trap '[ -n "$busy" ] && kill "$busy" 2>/dev/null; rm -rf "$work"' EXIT
# The two processors of this shell's set that were the most idle over a second (on a shared
# machine the others' work lands anywhere); the program, the X server and the busy loop all run
# on them, as on a machine of two processors.
idle() { awk '/^cpu[0-9]/ { print substr($1, 4), $5 + $6 }' /proc/stat; }
allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) printf "%d ", c }')
before=$(idle); sleep 1; after=$(idle)
two=$(join <(sort <<<"$before") <(sort <<<"$after") | awk -v ok=" $allowed " 'index(ok, " " $1 " ") { print $3 - $2, $1 }' \
  | sort -rn | head -2 | awk '{ print $2 }' | sort -n | paste -sd,)
[[ "$two" == *,* ]] || { echo "present.sh: needs two processors, has $allowed" >&2; exit 1; }
echo "machine: $(nproc) processors, the program and the X server on $two (the most idle); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %8s %8s %9s %9s %6s %6s %14s\n' run playing process "X server" presents late sent "first picture"
run() {  # run NAME PATH THREADS BUSY [nearest] ("" THREADS: the program's choice)
  local name=$1 path=$2 threads=$3 withBusy=$4 filter=${5:-bilinear}
  if [ "$withBusy" = 1 ]; then
    taskset -c "$two" sh -c 'while :; do :; done' &
    busy=$!
  fi
  local start=100
  local lp=(); [ -n "$threads" ] && lp=(LP_NUM_THREADS="$threads")
  # The default choices filter bilinear; nearest through the setup dialog, driven by its script.
  local setup=(--no-setup) dialog=(); [ "$filter" = nearest ] && setup=() && dialog=(OSTREL_SCRIPT="bilinear run")
  # The X server's processor time (user + system ticks in /proc) around the program's run.
  env SDL_AUDIODRIVER=dummy PRISMAR_PRESENT="$path" X_TIME="$work/$name.xtime" "${lp[@]}" "${dialog[@]}" taskset -c "$two" xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'x=$(pgrep -o -f "^Xvfb $DISPLAY( |\$)"); ticks() { awk "{ print \$14 + \$15 }" /proc/$x/stat; }
      before=$(ticks); "$@"; status=$?; echo "$(( $(ticks) - before )) $(getconf CLK_TCK)" > "$X_TIME"; exit $status' \
    sh /usr/bin/time -f "%U %S %e" -o "$work/$name.time" taskset -c "$two" "$prismar" --data "$show" "${setup[@]}" \
    --window 1280x960 --mute --trace --start $start --grab $((start + seconds)) "$work/$name.png" \
    > "$work/$name.log" 2>&1 || { echo "$name failed:"; tail -5 "$work/$name.log"; }
  if [ -n "$busy" ]; then kill "$busy" 2>/dev/null; wait "$busy" 2>/dev/null || true; busy=""; fi
  # The program's own time: its processor seconds over the seconds it played.
  local line; line=$(grep "Presents:" "$work/$name.log" || echo "Presents: ?, late ?")
  local presents late
  presents=$(sed -E 's/.*Presents: ([0-9?]+),.*/\1/' <<<"$line")
  late=$(sed -E 's/.*late ([0-9?]+).*/\1/' <<<"$line")
  local playing; playing=$(grep -oE "Processor time while presenting: .* ([0-9.]+) % of a processor" "$work/$name.log" \
    | sed -E 's/.* ([0-9.]+) % of a processor/\1/' || true)
  local xserver; xserver=$(awk -v e="$(cut -d' ' -f3 "$work/$name.time")" '{ printf "%.1f", 100 * $1 / $2 / e }' "$work/$name.xtime" 2>/dev/null || true)
  local first; first=$(grep -oE "First picture in the window [0-9.]+ ms after the process started" "$work/$name.log" \
    | sed -E 's/.* ([0-9.]+) ms .*/\1 ms/' || echo "?")
  # The surface: the share of the pixels of whole pictures sent to the X server (changed parts).
  local sent; sent=$(sed -nE 's/.*, ([0-9.]+) % of the pixels sent to the display.*/\1%/p' "$work/$name.log")
  printf '%-40s %7s%% %7s%% %8s%% %9s %6s %6s %14s\n' "$name" "${playing:-?}" \
    "$(awk '{ printf "%.1f", 100 * ($1 + $2) / $3 }' "$work/$name.time")" "${xserver:-?}" "$presents" "$late" "${sent:--}" "$first"
}
run "gl, raster threads as asked (2)" gl "" 0
run "gl, no raster thread" gl 0 0
run "surface" surface "" 0
run "surface, nearest" surface "" 0 nearest
run "gl, raster threads as asked, busy loop" gl "" 1
run "gl, no raster thread, busy loop" gl 0 1
run "surface, busy loop" surface "" 1
run "surface, nearest, busy loop" surface "" 1 nearest
echo "(shares of one processor; playing and process: the program alone; X server: over the program's whole run;"
echo " load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
