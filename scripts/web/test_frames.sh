#!/usr/bin/env bash
# The browser build draws what the desktop program draws: the headless form of the browser
# build (the same objects as the page, run by node) renders the show (by default the whole
# show, at 2 frames a second), and every frame must be byte for byte the desktop program's
# frame at that time. Where a C library's function decided a pixel (sin and cos round a few
# arguments differently in glibc and in the browser's libc), the program uses its own.
# Usage: test_frames.sh NATIVE_PRISMAR NODE_PRISMAR_JS SHOW_DIR WORK_DIR [FPS [FROM TO]]
set -uo pipefail
if [ $# -ne 4 ] && [ $# -ne 5 ] && [ $# -ne 7 ]; then
  echo "usage: test_frames.sh NATIVE_PRISMAR NODE_PRISMAR_JS SHOW_DIR WORK_DIR [FPS [FROM TO]]" >&2
  exit 2
fi
native="$1" wasm="$2" show="$3" work="$4" fps="${5:-2}"
span=()
what="the whole show"
if [ $# -eq 7 ]; then
  span=(--from "$6" --to "$7")
  what="$6-$7 s"
fi
rm -rf "$work/native" "$work/wasm"
mkdir -p "$work"
SDL_AUDIODRIVER=dummy "$native" --data "$show" --frames "$work/native" --fps "$fps" "${span[@]}" >"$work/native.log" 2>&1 ||
  { echo "web frames: the desktop program failed:"; tail -5 "$work/native.log"; exit 1; }
node --no-experimental-fetch --stack-size=4000 "$wasm" --data "$show" --frames "$work/wasm" --fps "$fps" "${span[@]}" >"$work/wasm.log" 2>&1 ||
  { echo "web frames: the browser build failed under node:"; tail -5 "$work/wasm.log"; exit 1; }
(cd "$work/native" && md5sum frame_*.png) > "$work/native.md5"
(cd "$work/wasm" && md5sum frame_*.png) > "$work/wasm.md5"
total=$(wc -l < "$work/native.md5")
if [ "$total" -eq 0 ]; then
  echo "web frames: the desktop program wrote no frame"
  exit 1
fi
if [ "$total" -ne "$(wc -l < "$work/wasm.md5")" ]; then
  echo "web frames: the desktop program wrote $total frames, the browser build $(wc -l < "$work/wasm.md5")"
  exit 1
fi
differing=$(diff "$work/native.md5" "$work/wasm.md5" | sed -n 's/^> [0-9a-f]*  //p')
if [ -n "$differing" ]; then
  echo "web frames: $(echo "$differing" | wc -l) of $total frames of $what at $fps fps differ from the desktop program's (frame: show time, pixels that differ):"
  from="${6:-0}"
  for f in $differing; do
    n=${f#frame_}; n=$((10#${n%.png}))
    px=$(compare -metric AE "$work/native/$f" "$work/wasm/$f" null: 2>&1) || true
    echo "  $f: $(awk -v n="$n" -v fps="$fps" -v from="$from" 'BEGIN { printf "%.2f s", from + n / fps }'), $px"
  done
  exit 1
fi
echo "web frames: all $total frames of $what at $fps fps are byte for byte the desktop program's"
