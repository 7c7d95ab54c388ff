#!/usr/bin/env bash
# Installs what is missing, builds, generates the show and plays it. With no display the show
# is rendered headless into PNG frames instead.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
install_packages
build_tree default
show="$here/build/show"
args=()
if [ ! -f "$show/orvale.tdf" ] && [ ! -f "$show/prismar.tgf" ]; then
  # Until the show's data is generated, a small demonstration script plays.
  show="$here/build/demo-show"
  mkdir -p "$show"
  cp "$here/content/demo/prismar.tgf" "$show/prismar.tgf"
  echo "The show's data is not generated yet: playing the demonstration script $show/prismar.tgf"
fi
args+=(--data "$show")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/prismar" "${args[@]}" "$@"
else
  out="$here/out/frames"
  rm -rf "$out" && mkdir -p "$out"
  echo "No display: rendering the show headless into $out"
  "$here/build/prismar" "${args[@]}" --frames "$out" --fps 30 "$@"
  echo "Frames written to $out ($(ls "$out" | wc -l) PNG files)"
fi
