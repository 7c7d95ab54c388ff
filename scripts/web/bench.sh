#!/usr/bin/env bash
# The page's measures (a benchmark, not a test): the first frame's delay after the click, the
# gaps between presented frames over a run of the show in headless Chromium held to two
# processors, beside those of a blank WebGL page played as long in the same browser (what the
# browser drops by itself), and the page's size, plain and compressed. Run after ./web.sh:
#   scripts/web/bench.sh [SECONDS [START]]   (default 60 s of show from its start; 250 plays it
#   whole; PRISMAR_WEB_CPUS=0,1 picks the cores)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
npm_dir="$here/build-web-obj/npm-test"
[ -d "$npm_dir/node_modules/playwright-core" ] || { echo "run scripts/web/test.sh once first (it installs playwright-core)"; exit 1; }
case "${1:-60}" in ''|*[!0-9.]*) echo "bench.sh: SECONDS must be a number of seconds, not '$1'" >&2; exit 2 ;; esac
case "${2:-0}" in ''|*[!0-9.]*) echo "bench.sh: START must be a show time in seconds, not '$2'" >&2; exit 2 ;; esac
PRISMAR_WEB_BENCH_SECONDS="${1:-60}" PRISMAR_WEB_BENCH_START="${2:-}" PRISMAR_WEB_NPM="$npm_dir" \
  taskset -c "${PRISMAR_WEB_CPUS:-0,1}" node "$here/scripts/web/test_page.mjs" "$here/build-web" "$here/build-web-obj/bench" --bench
