#!/usr/bin/env bash
# The sanitizer build in a window under a virtual display, through OpenGL (the GL driver loaded)
# and through the window's surface: the picture
# grabbed at 1 s, then the leak check at exit, with the driver's own blocks suppressed by the
# suppression file, which names the driver. Zero reports.
# Args: PRISMAR SEED_BUILD SUPPRESSIONS
set -euo pipefail
if [ -z "${PRISMAR_IN_XVFB:-}" ]; then
  PRISMAR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
prismar="$1" seed="$2" supp="$3"
source "$(dirname "$0")/common.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
show="$seed/show"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $seed (build the default tree first)"
san_env "$supp"
export SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Both presenting paths: OpenGL, and the window's own surface (no driver loaded).
for path in gl surface; do
  rc=0
  rm -f "$work/grab.png"
  PRISMAR_PRESENT=$path timeout 300 "$prismar" --data "$show" --no-setup --window --start 24 --grab 1.0 "$work/grab.png" > "$work/log" 2>&1 || rc=$?
  reports=$(san_reports "$work/log")
  if [ $rc -ne 0 ] || [ -n "$reports" ]; then tail -60 "$work/log"; fail "windowed run ($path): exit $rc"; fi
  [ -f "$work/grab.png" ] || { tail -20 "$work/log"; fail "no picture grabbed ($path)"; }
  echo "windowed sanitizer run ($path): picture grabbed, no reports"
done
