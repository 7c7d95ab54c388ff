#!/bin/bash
# The setup dialog on a virtual X server: the shaped window, the clicks, the choices read back
# (tests/setup/ui_test.cpp). Arguments: build dir, source dir.
set -u
build="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "setup_ui: needs xvfb-run, xdotool and ImageMagick's import; not run"
  exit 0
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" env PRISMAR_UI_TEST=1 SDL_AUDIODRIVER=dummy \
  "$build/test_setup" --gtest_filter='SetupDialogUi.*' >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then
  echo "setup_ui: the dialog test failed ($rc)"
  exit 1
fi
if grep -q "SKIPPED" "$out" || ! grep -q "PASSED  \] 1 test" "$out"; then
  echo "setup_ui: the dialog test did not run"
  exit 1
fi
echo "setup_ui: passed"
