#!/usr/bin/env bash
# The page's measures (a benchmark, not a test): the first frame's delay after the click, the
# gaps between presented frames over a run of the show in headless Chromium held to two
# processors, and the page's size, plain and compressed. Run after ./web.sh:
#   scripts/web/bench.sh [SECONDS]   (default 60 s of show; PRISMAR_WEB_CPUS=0,1 picks the cores)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
npm_dir="$here/build-web-obj/npm-test"
[ -d "$npm_dir/node_modules/playwright-core" ] || { echo "run scripts/web/test.sh once first (it installs playwright-core)"; exit 1; }
PRISMAR_WEB_BENCH_SECONDS="${1:-60}" PRISMAR_WEB_NPM="$npm_dir" \
  taskset -c "${PRISMAR_WEB_CPUS:-0,1}" node "$here/scripts/web/test_page.mjs" "$here/build-web" "$here/build-web-obj/bench" --bench
