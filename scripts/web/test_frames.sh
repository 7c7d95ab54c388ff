#!/usr/bin/env bash
# The browser build draws what the desktop program draws: the headless form of the browser
# build (the same objects as the page, run by node) renders the whole show at 2 frames a
# second, and every frame must be byte for byte the desktop program's frame at that time (but
# for the few pixels that the C libraries' rounding decides: see below).
# Usage: test_frames.sh NATIVE_PRISMAR NODE_PRISMAR_JS SHOW_DIR WORK_DIR [FPS]
set -uo pipefail
native="$1" wasm="$2" show="$3" work="$4" fps="${5:-2}"
rm -rf "$work/native" "$work/wasm"
mkdir -p "$work"
SDL_AUDIODRIVER=dummy "$native" --data "$show" --frames "$work/native" --fps "$fps" >"$work/native.log" 2>&1 ||
  { echo "web frames: the desktop program failed:"; tail -5 "$work/native.log"; exit 1; }
node --no-experimental-fetch --stack-size=4000 "$wasm" --data "$show" --frames "$work/wasm" --fps "$fps" >"$work/wasm.log" 2>&1 ||
  { echo "web frames: the browser build failed under node:"; tail -5 "$work/wasm.log"; exit 1; }
(cd "$work/native" && md5sum frame_*.png) > "$work/native.md5"
(cd "$work/wasm" && md5sum frame_*.png) > "$work/wasm.md5"
if [ "$(wc -l < "$work/native.md5")" -ne "$(wc -l < "$work/wasm.md5")" ]; then
  echo "web frames: the desktop program wrote $(wc -l < "$work/native.md5") frames, the browser build $(wc -l < "$work/wasm.md5")"
  exit 1
fi
# The C libraries' sin, cos and the like (glibc's on the desktop, musl's in the browser) round
# a few arguments differently in the last place; where such a value decides a pixel, a frame
# differs in a few pixels. Those frames are listed, and each may differ in at most $kMaxPixels
# pixels; every other frame must be byte for byte the same.
kMaxPixels=64
differing=$(diff "$work/native.md5" "$work/wasm.md5" | sed -n 's/^> [0-9a-f]*  //p')
total=$(wc -l < "$work/native.md5")
bad=0
if [ -n "$differing" ]; then
  echo "web frames: $(echo "$differing" | wc -l) of $total frames differ (show time: pixels that differ):"
  for f in $differing; do
    n=${f#frame_}; n=$((10#${n%.png}))
    px=$(compare -metric AE "$work/native/$f" "$work/wasm/$f" null: 2>&1) || true
    case "$px" in ''|*[!0-9]*) px=999999 ;; esac
    verdict="within the C libraries' rounding"
    if [ "$px" -gt "$kMaxPixels" ]; then verdict="TOO MANY"; bad=$((bad + 1)); fi
    echo "  $(awk -v n="$n" -v fps="$fps" 'BEGIN { printf "%.2f s", n / fps }') $f: $px ($verdict)"
  done
fi
if [ "$bad" -gt 0 ]; then
  echo "web frames: $bad frames differ in more than $kMaxPixels pixels"
  exit 1
fi
echo "web frames: $((total - $(echo -n "$differing" | grep -c .))) of $total frames at $fps fps are byte for byte the desktop program's, the rest within $kMaxPixels pixels"
