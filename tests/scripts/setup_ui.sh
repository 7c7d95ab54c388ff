#!/bin/bash
# The setup dialog on a virtual X server. First the dialog alone (tests/setup/ui_test.cpp: the
# shaped window photographed, clicked through, the choices read back); then the program: its
# dialog is clicked (windowed, RUN) and its window must open at the size chosen.
# Arguments: build dir, source dir.
set -u
if [ "${1:-}" != "--inside" ]; then
  for tool in xvfb-run xdotool import; do
    if ! command -v $tool >/dev/null; then
      echo "setup_ui: needs xvfb-run, xdotool and ImageMagick's import ($tool is missing); not run"
      exit 0
    fi
  done
  # Our own X server, apart from any other test's. Two servers started at the same moment can
  # pick the same number; the one that loses is started again.
  started=$(mktemp)
  trap 'rm -f "$started"' EXIT
  for attempt in 1 2 3; do
    rm -f "$started"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$started" "$@"
    rc=$?
    [ -e "$started" ] && exit $rc
    echo "setup_ui: the X server did not start (attempt $attempt)"
    sleep 1
  done
  exit 1
fi
touch "$2"
build="$3"
source_dir="$4"
export SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1
# The sanitizer build: system libraries' caches are not ours to report.
export LSAN_OPTIONS="suppressions=$source_dir/tests/setup/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset OSTREL_SCRIPT
tmp=$(mktemp -d)
pid=
cleanup() {
  # An error box of the program runs in a child process of its own: end it too, by its id.
  [ -n "$pid" ] && for child in $(pgrep -P "$pid"); do kill -KILL "$child" 2>/dev/null; done
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "setup_ui: $*"; exit 1; }

# 1. The dialog alone.
PRISMAR_UI_TEST=1 "$build/test_setup" --gtest_filter='SetupDialogUi.*' >"$tmp/gtest.out" 2>&1
rc=$?
cat "$tmp/gtest.out"
[ $rc -eq 0 ] || fail "the dialog test failed ($rc)"
grep -q "SKIPPED" "$tmp/gtest.out" && fail "the dialog test was skipped"
grep -q "PASSED  \] 1 test" "$tmp/gtest.out" || fail "the dialog test did not run"

# 2. The program: uncheck "Full screen", press RUN, look at the window it opens.
[ -x "$build/prismar" ] || fail "no $build/prismar"
# The generated show with a script of its own: 20 s of NOTHING, silent (no sound device).
# The program is stopped once its window has been measured.
mkdir -p "$tmp/show"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,20,0,0);\nGUIO_End(0);\n' >"$tmp/show/prismar.tgf"
SDL_AUDIODRIVER=none "$build/prismar" --data "$build/show" --script "$tmp/show/prismar.tgf" --trace >"$tmp/prismar.log" 2>&1 &
pid=$!
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ostrel$' | head -n1)
[ -n "$dialog" ] || { cat "$tmp/prismar.log"; fail "the program showed no setup dialog"; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# Pixel places of the controls: "Full screen" box at (262, 105), RUN at (574, 45).
xdotool mousemove $((X + 262)) $((Y + 105)) click 1
sleep 0.3
xdotool mousemove $((X + 574)) $((Y + 45)) click 1
window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --class TessarinSysWin30 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$tmp/prismar.log"; fail "the program opened no window after RUN"; }
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
accepted=$(grep -o 'Setup accepted! (Width [0-9]* Height [0-9]* Bpp [0-9]* Flags ([0-9]*)' "$tmp/prismar.log")
echo "setup_ui: $accepted; window ${WIDTH}x${HEIGHT}"
[[ "$accepted" =~ Width\ ([0-9]+)\ Height\ ([0-9]+)\ Bpp\ 32\ Flags\ \(1\) ]] ||
  { cat "$tmp/prismar.log"; fail "the choices did not come back windowed"; }
[ "$WIDTH" = "${BASH_REMATCH[1]}" ] && [ "$HEIGHT" = "${BASH_REMATCH[2]}" ] ||
  fail "the window is ${WIDTH}x${HEIGHT}, the dialog chose ${BASH_REMATCH[1]}x${BASH_REMATCH[2]}"
echo "setup_ui: passed"
