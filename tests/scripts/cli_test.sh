#!/usr/bin/env bash
# The program's command line: help, version, refused options, and no display without a
# headless option. Args: build dir, source dir.
set -euo pipefail
prismar="$1/prismar"
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect CODE TEXT-IN-OUTPUT ARGS...
  local want=$1 text=$2; shift 2
  local rc=0 out
  out=$("$prismar" "$@" 2>&1) || rc=$?
  [ $rc -eq $want ] || fail "prismar $* gave exit code $rc, want $want: $out"
  [[ "$out" == *"$text"* ]] || fail "prismar $* did not say '$text': $out"
}
expect 0 "usage: prismar" --help
expect 0 "prismar " --version
expect 2 "unknown option" --no-such-option
expect 2 "needs a number of seconds" --start soon
expect 2 "must come after --from" --frames /tmp/never --from 10 --to 5
expect 2 "needs a rate" --frames /tmp/never --fps 0
# Times outside the show clock's 32-bit milliseconds, and NaN, are refused, not wrapped.
for bad in 2147484 99999999999 1e300 nan inf -1; do
  expect 2 "needs a number of seconds from 0 to 2147483, not '$bad'" --start "$bad"
  expect 2 "needs a number of seconds from 0 to 2147483, not '$bad'" --frames /tmp/never --from "$bad"
done
expect 2 "not 'nan'" --frames /tmp/never --to nan
expect 2 "not 'nan'" --grab nan /tmp/never.png
expect 2 "needs a rate" --frames /tmp/never --fps nan
# No display and no headless option: say how to render headless instead.
DISPLAY= WAYLAND_DISPLAY= expect 2 "--frames DIR" --no-setup
echo "cli ok"
