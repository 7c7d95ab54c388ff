#!/usr/bin/env bash
# Installs what is missing, builds (which generates the show's data) and plays the show. With
# no display the show is exported headless into out/prismar.mp4 with its music instead (or,
# given --frames DIR / --export FILE / --export-audio FILE, does what those ask).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
install_packages
# Only what playing needs: the program, the setup library and the show.
build_tree default prismar ostrel prismar-show
show="$here/build/show"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/prismar" --data "$show" "$@"
fi
for arg in "$@"; do
  case "$arg" in --frames|--export|--export-audio|--help|-h|--version)
    exec "$here/build/prismar" --data "$show" "$@" ;;
  esac
done
# The video goes into the checkout's out/, named as seen from where the command ran.
mkdir -p "$here/out"
out="$(realpath --relative-to="$PWD" "$here/out/prismar.mp4")"
echo "No display: exporting the show headless into $out (1280x960, 60 fps, H.264 and AAC)"
summary=$("$here/build/prismar" --data "$show" --export "$out" "$@")
echo "Video written: $summary"
