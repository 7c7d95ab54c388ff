#!/usr/bin/env bash
# Builds the show as a web page into build-web/ (index.html, page.js, prismar.js,
# prismar.wasm and the show's data), ready to copy to any static web host, and prints the
# command that serves it on this machine. Installs what is missing (emscripten, Chromium),
# builds the libraries from Debian's source packages once per version (build-web-deps/), and
# the program for the browser (build-web-obj/, which also holds the headless form the tests run
# under node).
set -euo pipefail
if [ $# -gt 0 ]; then
  case "$1" in
    -h|--help) echo "usage: ./web.sh   (builds the page into build-web/; takes no options)"; exit 0 ;;
    *) echo "web.sh: takes no options (not '$1'); see ./web.sh --help" >&2; exit 2 ;;
  esac
fi
source "$(dirname "$0")/scripts/common.sh"
install_packages
missing=()
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/scripts/web/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's emcc runs under the machine's node, which needs Debian's node modules on its path.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
WEB_DEPS="$here/build-web-deps"
WEB_OBJ="$here/build-web-obj"
WEB_OUT="$here/build-web"
WEB_JOBS="$(nproc)"
NINJA_QUIET=""
source "$here/scripts/web/deps.sh"
source "$here/scripts/web/build.sh"

# The show's data comes from the native build's generator.
build_tree default prismar-show >/dev/null
started=$(date +%s)
web_build_deps
web_build_program
for f in orvale.tdf orvale.it; do cp -p "$here/build/show/$f" "$WEB_OUT/$f"; done
cp -p "$here/scripts/web/page/index.html" "$here/scripts/web/page/page.js" "$WEB_OUT/"
echo "web.sh: build-web/ is ready ($(du -sh "$WEB_OUT" | cut -f1), built in $(( $(date +%s) - started )) s)"
echo "Serve it on this machine with:"
echo "  python3 -m http.server 8080 --bind 127.0.0.1 --directory $WEB_OUT"
echo "and open http://127.0.0.1:8080/"
