#!/usr/bin/env bash
# The browser build's tests, run by test.sh: builds the page (web.sh), then holds the headless
# form's frames of the whole show against the desktop program's, and plays the page in
# headless Chromium. Needs the desktop build (build/prismar and build/show).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
status=0
began=$(date +%s)
mkdir -p "$here/build-web-obj"
if ! "$here/web.sh" > "$here/build-web-obj/web.log" 2>&1; then
  echo "web: web.sh failed:"
  tail -30 "$here/build-web-obj/web.log"
  exit 1
fi
echo "web: web.sh took $(( $(date +%s) - began )) s (libraries cached in build-web-deps/)"
# The whole show at 2 fps; then other rates over the scenes whose pictures hang most on
# floating-point detail: the metaballs at 7 fps, and at the show's own 60 fps the Bezier
# surfaces, the sphere and the particles (whose simulation carries its state from frame to
# frame, so a difference in one step would show in every frame after it).
frames=("$here/build/prismar" "$here/build-web-obj/node/prismar.js" "$here/build/show")
"$here/scripts/web/test_frames.sh" "${frames[@]}" "$here/build-web-obj/frames" 2 || status=1
"$here/scripts/web/test_frames.sh" "${frames[@]}" "$here/build-web-obj/frames-metaballs" 7 60 100 || status=1
"$here/scripts/web/test_frames.sh" "${frames[@]}" "$here/build-web-obj/frames-surfaces" 60 184 216 || status=1
npm_dir="$here/build-web-obj/npm-test"
mkdir -p "$npm_dir"
cp -p "$here/scripts/web/npm/package.json" "$here/scripts/web/npm/package-lock.json" "$npm_dir/"
if [ ! -d "$npm_dir/node_modules/playwright-core" ] ||
   ! cmp -s "$npm_dir/package-lock.json" "$npm_dir/node_modules/.package-lock.json.copy" 2>/dev/null; then
  (cd "$npm_dir" && npm ci --no-audit --no-fund --ignore-scripts >npm.log 2>&1) ||
    { echo "web: npm ci of playwright-core failed:"; tail -5 "$npm_dir/npm.log"; exit 1; }
  cp -p "$npm_dir/package-lock.json" "$npm_dir/node_modules/.package-lock.json.copy"
fi
PRISMAR_WEB_NPM="$npm_dir" PRISMAR_NATIVE="$here/build/prismar" PRISMAR_SHOW="$here/build/show" \
  node "$here/scripts/web/test_page.mjs" "$here/build-web" "$here/build-web-obj/page-test" || status=1
exit $status
