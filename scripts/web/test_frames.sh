#!/usr/bin/env bash
# The browser build draws what the desktop program draws: the headless form of the browser
# build (the same objects as the page, run by node) renders the whole show at 2 frames a
# second, and every frame must be byte for byte the desktop program's frame at that time.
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
differing=$(diff "$work/native.md5" "$work/wasm.md5" | sed -n 's/^> [0-9a-f]*  //p')
if [ -n "$differing" ]; then
  echo "web frames: $(echo "$differing" | wc -l) of $(wc -l < "$work/native.md5") frames differ (show time, pixels that differ):"
  for f in $differing; do
    n=${f#frame_}; n=$((10#${n%.png}))
    px=$(compare -metric AE "$work/native/$f" "$work/wasm/$f" null: 2>&1 || true)
    echo "  $(awk -v n="$n" -v fps="$fps" 'BEGIN { printf "%.2f s", n / fps }') $f: $px"
  done | head -40
  exit 1
fi
echo "web frames: all $(wc -l < "$work/native.md5") frames at $fps fps are the desktop program's, byte for byte"
