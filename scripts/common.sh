# Shared by run.sh and test.sh: install what is missing, configure and build.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_packages() {
  local missing=()
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$here/scripts/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree PRESET [TARGET...]: configures and builds the given targets (default: all).
# CMake reads the presets from the current folder, so this runs in the checkout whatever
# folder the script was started from.
build_tree() {
  local preset="${1:-default}"
  shift || true
  (
    cd "$here"
    cmake --preset "$preset" -S "$here" >/dev/null
    if [ $# -gt 0 ]; then
      cmake --build --preset "$preset" -j "$(nproc)" --target "$@"
    else
      cmake --build --preset "$preset" -j "$(nproc)"
    fi
  )
}
