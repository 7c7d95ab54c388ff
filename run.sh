#!/usr/bin/env bash
# Installs what is missing, builds (which generates the show's data) and plays the show. With
# no display the show is rendered headless into PNG frames instead.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
install_packages
# Only what playing needs: the program, the setup library and the show.
build_tree default prismar ostrel prismar-show
show="$here/build/show"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/prismar" --data "$show" "$@"
fi
out="$here/out/frames"
rm -rf "$out" && mkdir -p "$out"
echo "No display: rendering the show headless into $out (30 frames per second of show time)"
"$here/build/prismar" --data "$show" --frames "$out" --fps 30 "$@"
echo "Frames written to $out ($(ls "$out" | wc -l) PNG files)"
