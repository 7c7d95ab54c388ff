#!/usr/bin/env bash
# Installs what is missing, builds everything, checks the package list and runs every test
# (window tests under a virtual display). With clang there (the package list installs it), the
# sanitizer tree is built too: every fuzzing harness runs a few seconds on its seeds ("fuzz"
# label) and the program built with ASan and UBSan plays a few frames of every scene
# ("sanitizer" label); any finding fails.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
install_packages
build_tree default
# Every file the build used must come from the package list, or a bare machine fails.
"$here/scripts/check_packages.sh" "$here/build"
export SDL_AUDIODRIVER=dummy
run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
  else
    ctest --output-on-failure -j "$(nproc)" "$@"
  fi
}
status=0
(cd "$here/build" && run_ctest "$@") || status=$?
if command -v clang++ >/dev/null; then
  build_tree sanitize
  "$here/scripts/check_packages.sh" "$here/build-san"
  (cd "$here/build-san" && ctest --output-on-failure -j "$(nproc)" -L "fuzz|sanitizer") || status=$?
else
  echo "test.sh: clang is missing: the fuzzing and sanitizer labels did not run" >&2
  status=1
fi
# --- The browser build: web.sh's page and its headless form against the desktop program ---
"$here/scripts/web/test.sh" || status=$?
# --- end of the browser build's block ---
exit $status
