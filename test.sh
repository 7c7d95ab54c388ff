#!/usr/bin/env bash
# Installs what is missing, builds everything, checks the package list and runs every test (window tests under a virtual display).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
install_packages
build_tree default
# Every file the build used must come from the package list, or a bare machine fails.
"$here/scripts/check_packages.sh" "$here/build"
cd "$here/build"
export SDL_AUDIODRIVER=dummy
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
fi
exec ctest --output-on-failure -j "$(nproc)" "$@"
